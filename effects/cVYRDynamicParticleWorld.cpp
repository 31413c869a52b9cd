/*
 * Moves rectangular bodies in the x-y plane, bounces them off one another and pulls on the joints
 * between them. A grid of cells narrows the search for pairs: _Integrate files moving bodies under
 * the key from CellKeyOf, then Step walks the cells and hands pairs to _Collide, which passes real
 * overlaps to ApplyImpulse. Joints come last, on the velocities the collisions left. The world
 * owns the bodies' memory while the grid and the joints hold bare pointers to it, so a body must
 * go through RemoveBody before RemoveInactiveBodies frees it.
 */
#include "effects/cVYRDynamicParticleWorld.h"

#include "effects/VYREffectsGlobals.h"
#include "util/PXMemory.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr Float32 kParticlePi = 3.14159265358979f;
// Compared with the inverse mass: a body whose mass is above about 100000 goes to the immovable
// list.
constexpr Float32 kParticleKinematicMass = 0.00001f;
// One plus the share of the approach speed that is given back: 1.4 stops the approach and returns
// 0.4 of it.
constexpr Float32 kParticleRestitution = 1.4f;
// Measured between the centres of two bodies, whatever their sizes.
constexpr Float32 kParticleSeparation = 4.0f;
// Starting value of BoxTest's search. It lies above kParticleContact, so a search that accepted no
// corner is told from one that did.
constexpr Float32 kParticleNoDepth = 1e37f;
constexpr Float32 kParticleContact = 1e35f;
// Cell coordinates stay strictly inside this range, so a key never carries into its neighbour
// and never becomes the "not in the grid" key 0.
constexpr Sint64 kParticleCellLimit = 0x4000;

// The z component of r x n: how strongly an impulse along n, applied at offset r from the centre,
// turns the body.
Float32 ParticleCross(Float32 rx, Float32 ry, const Float32 (&n)[2])
{
    return rx * n[1] - ry * n[0];
}

// The velocity of the body at the point.
void ParticleVelocityAt(const cVYRDynamicBody& body, Float32 px, Float32 py, Float32 (&out)[2])
{
    const Float32 rx = px - body.x;
    const Float32 ry = py - body.y;
    out[0] = body.vx - body.spin * ry;
    out[1] = body.vy + body.spin * rx;
}

// Half extents of the upright box around the turned rectangle. With half sides 4 and 1 and a
// quarter turn, boxX is 1 and boxY is 4. Reads the stored cosine and sine, so they must be brought
// up to date with the angle first.
void ParticleBoxExtents(cVYRDynamicBody& body)
{
    const Float32 c = std::fabs(body.cosine);
    const Float32 s = std::fabs(body.sine);
    body.boxX = c * body.halfLength + s * body.halfWidth;
    body.boxY = s * body.halfLength + c * body.halfWidth;
}

// Cheap rejection before BoxTest, and the only place where height decides whether bodies meet, as
// BoxTest works in x and y alone. Boxes that just touch count as near.
bool ParticleNear(const cVYRDynamicBody& a, const cVYRDynamicBody& b)
{
    return std::fabs(b.x - a.x) <= a.boxX + b.boxX && std::fabs(b.y - a.y) <= a.boxY + b.boxY &&
           std::fabs(a.z - b.z) <= a.halfHeight + b.halfHeight;
}

// Two bodies can share several cells and would then be met once in each. The larger column and the
// larger row of their lowest cells name a single cell, and _Collide handles the pair only there:
// keys 0x40004000 and 0x40013fff give 0x40014000.
Uint32 ParticleOwnerKey(const cVYRDynamicBody& a, const cVYRDynamicBody& b)
{
    return (std::max(a.cellKey >> 16, b.cellKey >> 16) << 16) +
           std::max(a.cellKey & 0xffffu, b.cellKey & 0xffffu);
}

// The corner of body whose half-axes point back along the axis towards the other centre.
void ParticleCorner(const cVYRDynamicBody& body, const Float32 (&axis)[2], Float32 towardsX,
                    Float32 towardsY, Float32 (&out)[2])
{
    const Float32 u[2] = {body.cosine * body.halfLength, body.sine * body.halfLength};
    const Float32 v[2] = {-body.sine * body.halfWidth, body.cosine * body.halfWidth};
    // The sign tells on which side along the axis the other centre lies; each half-axis is then
    // flipped to point to that side.
    const Float32 side = axis[0] * (towardsX - body.x) + axis[1] * (towardsY - body.y);
    const Float32 su = (u[0] * axis[0] + u[1] * axis[1]) * side >= 0 ? 1.0f : -1.0f;
    const Float32 sv = (v[0] * axis[0] + v[1] * axis[1]) * side >= 0 ? 1.0f : -1.0f;
    out[0] = body.x + su * u[0] + sv * v[0];
    out[1] = body.y + su * u[1] + sv * v[1];
}

} // namespace

cVYRDynamicParticleWorld::cVYRDynamicParticleWorld()
{
    mGrid.reserve(100);
}

cVYRDynamicParticleWorld::~cVYRDynamicParticleWorld()
{
    for (std::vector<cVYRDynamicBody*>* list : {&mStatic, &mImmovable, &mMoving})
        for (cVYRDynamicBody* body : *list)
        {
            body->~cVYRDynamicBody();
            PXFree(body);
        }
}

// Key of the body's lowest cell, column in the high 16 bits and row in the low 16, or 0 when any
// cell of its span would fall outside the range. Needs the box extents and the spans set
// beforehand.
Uint32 cVYRDynamicParticleWorld::CellKeyOf(const cVYRDynamicBody& body)
{
    const Float64 fx = std::floor((static_cast<Float64>(body.x) - body.boxX) * kInverseCellSize);
    const Float64 fy = std::floor((static_cast<Float64>(body.y) - body.boxY) * kInverseCellSize);
    const Float64 spanX = body.spanX > 0 ? body.spanX - 1.0 : 0.0;
    const Float64 spanY = body.spanY > 0 ? body.spanY - 1.0 : 0.0;
    // NaN fails every comparison and so stays out too.
    if (!(fx > -kParticleCellLimit && fx + spanX < kParticleCellLimit && fy > -kParticleCellLimit &&
          fy + spanY < kParticleCellLimit))
        return 0;
    // The offset makes both halves positive: column -1 and row 2 become 0x3fff and 0x4002, so the
    // key is 0x3fff4002.
    const Uint32 cx = static_cast<Uint32>(static_cast<Sint32>(fx) + kParticleCellLimit);
    const Uint32 cy = static_cast<Uint32>(static_cast<Sint32>(fy) + kParticleCellLimit);
    return (cx << 16) + cy;
}

// Copies the record into a block the world owns and returns it, or null when no memory is left. A
// static body enters the grid here; any other keeps key 0 and meets nothing until the next
// _Integrate files it.
cVYRDynamicBody* cVYRDynamicParticleWorld::AddBody(const cVYRDynamicBody& record, bool isStatic)
{
    void* block = PXAlloc(sizeof(cVYRDynamicBody));
    if (!block)
        return nullptr;
    cVYRDynamicBody* body = new (block) cVYRDynamicBody(record);
    body->kinematic = 0;
    body->isStatic = 0;
    body->reserved = 0;
    body->active = 1;
    body->cellKey = 0;
    const Float32 lengths = body->halfLength * body->halfLength + body->halfWidth * body->halfWidth;
    // An inverse mass of 0 gives an inverse inertia of 0 too, so impulses do not turn such a body
    // either. A body without size gets 0 instead of a division by zero.
    body->inverseInertia = lengths > 0 ? body->inverseMass * 48.0f / lengths : 0.0f;
    if (!isStatic)
    {
        // Taken from both half sides and not from the angle, so the span stays the same while the
        // body turns. A span clamped to 0x8000 cells fits at no position, so CellKeyOf keeps such
        // a body out of the grid.
        const Uint32 span = static_cast<Uint32>(
            std::clamp(std::ceil(std::sqrt(static_cast<Float64>(lengths)) / kCellSize), 0.0,
                       static_cast<Float64>(2 * kParticleCellLimit)));
        body->spanX = span;
        body->spanY = span;
        if (body->inverseMass >= kParticleKinematicMass)
            mMoving.push_back(body);
        else
        {
            body->kinematic = 1;
            mImmovable.push_back(body);
        }
        return body;
    }
    body->isStatic = 1;
    // Order matters: the extents need the cosine and sine, the spans need the extents, and the key
    // needs both.
    body->cosine = std::cos(body->angle);
    body->sine = std::sin(body->angle);
    ParticleBoxExtents(*body);
    const auto span = [](Float32 extent)
    {
        return static_cast<Uint32>(std::clamp(std::ceil(2.0 * extent / kCellSize), 0.0,
                                              static_cast<Float64>(2 * kParticleCellLimit)));
    };
    body->spanX = span(body->boxX);
    body->spanY = span(body->boxY);
    body->cellKey = CellKeyOf(*body);
    mStatic.push_back(body);
    _EnterGrid(body);
    return body;
}

// Takes the body out of the joints and the grid at once but leaves its memory alone, so the
// pointer stays readable until RemoveInactiveBodies runs. A second call before that finds no
// joints and key 0 and changes nothing.
void cVYRDynamicParticleWorld::RemoveBody(cVYRDynamicBody* body)
{
    if (!body)
        return;
    mJoints.erase(std::remove_if(mJoints.begin(), mJoints.end(),
                                 [body](const cVYRDynamicJoint& joint)
                                 { return joint.a == body || joint.b == body; }),
                  mJoints.end());
    if (body->cellKey != 0)
    {
        // Must run while the old key is still in place, as the key is what leads to the body's
        // cells.
        _LeaveGrid(body);
        body->cellKey = 0;
    }
    body->active = 0;
}

void cVYRDynamicParticleWorld::AddJoint(const cVYRDynamicJoint& joint)
{
    mJoints.push_back(joint);
}

// Frees the bodies marked inactive. The grid and the joints are not searched here; RemoveBody has
// to have cleared both, or they would keep pointers to freed memory.
void cVYRDynamicParticleWorld::RemoveInactiveBodies()
{
    for (std::vector<cVYRDynamicBody*>* list : {&mStatic, &mImmovable, &mMoving})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [](cVYRDynamicBody* body)
                                   {
                                       if (body->active)
                                           return false;
                                       // Freeing inside the predicate works because remove_if
                                       // calls it exactly once for each element.
                                       body->~cVYRDynamicBody();
                                       PXFree(body);
                                       return true;
                                   }),
                    list->end());
}

void cVYRDynamicParticleWorld::_EnterGrid(cVYRDynamicBody* body)
{
    if (body->cellKey == 0)
        return;
    for (Uint32 i = 0; i < body->spanX; ++i)
        for (Uint32 j = 0; j < body->spanY; ++j)
        {
            // The first body in a cell creates it. The list is picked by isStatic and kinematic,
            // which therefore must not change while the body is in the grid, or _LeaveGrid would
            // search the wrong list.
            sCell& cell = mGrid[body->cellKey + (i << 16) + j];
            (body->isStatic    ? cell.fixed
             : body->kinematic ? cell.immovable
                               : cell.moving)
                .push_back(body);
            ++cell.count;
        }
}

void cVYRDynamicParticleWorld::_LeaveGrid(cVYRDynamicBody* body)
{
    for (Uint32 i = 0; i < body->spanX; ++i)
        for (Uint32 j = 0; j < body->spanY; ++j)
        {
            const auto found = mGrid.find(body->cellKey + (i << 16) + j);
            if (found == mGrid.end())
                continue;
            sCell& cell = found->second;
            std::vector<cVYRDynamicBody*>& list = body->isStatic    ? cell.fixed
                                                  : body->kinematic ? cell.immovable
                                                                    : cell.moving;
            const auto at = std::find(list.begin(), list.end(), body);
            if (at == list.end())
                continue;
            list.erase(at);
            // The count covers all three lists, so the cell goes only when its last body of any
            // kind has left.
            if (--cell.count == 0)
                mGrid.erase(found);
        }
}

void cVYRDynamicParticleWorld::_Integrate(const std::vector<cVYRDynamicBody*>& bodies, Float32 dt)
{
    for (cVYRDynamicBody* body : bodies)
    {
        if (!body->active)
            continue;
        // Position and angle advance with the velocity from before this step; the acceleration
        // added below shows in the position one step later.
        body->x += dt * body->vx;
        body->y += dt * body->vy;
        body->z += dt * body->vz;
        body->angle += dt * body->spin;
        // Back into [-pi, pi]: a plain fmod would leave 4.0 at 4.0.
        if (std::fabs(body->angle) > kParticlePi)
            body->angle = std::remainder(body->angle, 2.0f * kParticlePi);
        body->cosine = std::cos(body->angle);
        body->sine = std::sin(body->angle);
        body->vx += dt * body->ax;
        body->vy += dt * body->ay;
        if (body->frictionOn)
        {
            const Float32 c = body->cosine, s = body->sine;
            const Float32 forward =
                std::max(c * body->vx + s * body->vy - dt * body->forwardFriction, 0.0f);
            const Float32 sideways =
                std::max(-s * body->vx + c * body->vy - dt * body->sidewaysFriction, 0.0f);
            body->vx = c * forward - s * sideways;
            body->vy = s * forward + c * sideways;
            body->spin = std::max(body->spin - dt * body->spinFriction, 0.0f);
        }
        ParticleBoxExtents(*body);
        const Uint32 key = CellKeyOf(*body);
        // The grid is touched only when the lowest cell changes. A body that leaves the range gets
        // key 0 and meets nothing, but goes on moving and is filed again once it comes back.
        if (key != body->cellKey)
        {
            if (body->cellKey != 0)
                _LeaveGrid(body);
            body->cellKey = key;
            _EnterGrid(body);
        }
    }
}

// All bodies are moved and filed before any pair is tested, so the cells match the new positions.
void cVYRDynamicParticleWorld::Step(Float32 dt)
{
    _Integrate(mMoving, dt);
    _Integrate(mImmovable, dt);
    for (auto& [key, cell] : mGrid)
    {
        const std::vector<cVYRDynamicBody*>& moving = cell.moving;
        // Each moving body meets the moving ones after it in the list, then the immovable and the
        // fixed ones; pairs without a moving body are not tested. _Collide may shift bodies but
        // leaves keys and cells alone, which the walk over the grid relies on.
        for (size_t i = 0; i < moving.size(); ++i)
        {
            cVYRDynamicBody& a = *moving[i];
            for (size_t k = i + 1; k < moving.size(); ++k)
                _Collide(a, *moving[k], key);
            for (cVYRDynamicBody* other : cell.immovable)
                _Collide(a, *other, key);
            for (cVYRDynamicBody* other : cell.fixed)
                _Collide(a, *other, key);
        }
    }
    _Joints();
}

void cVYRDynamicParticleWorld::_Collide(cVYRDynamicBody& a, cVYRDynamicBody& b, Uint32 cellKey)
{
    if (!ParticleNear(a, b) || ParticleOwnerKey(a, b) != cellKey)
        return;
    Float32 normal[2];
    Float32 point[2];
    if (!BoxTest(a, b, normal, point))
        return;
    ApplyImpulse(a, b, normal, point);
    // The contact's height is the middle of the shared height range: bodies spanning 0 to 2 and
    // 1.5 to 3.5 touch at 1.75. It is stored as the second component, between x and y.
    const Float32 low = std::max(a.z - a.halfHeight, b.z - b.halfHeight);
    const Float32 high = std::min(a.z + a.halfHeight, b.z + b.halfHeight);
    for (cVYRDynamicBody* body : {&a, &b})
    {
        // The count grows with every contact, while point and normal keep only the latest. Both
        // bodies receive the same normal, not mirrored ones.
        ++body->contactCount;
        body->contactPoint[0] = point[0];
        body->contactPoint[1] = (low + high) * 0.5f;
        body->contactPoint[2] = point[1];
        body->contactNormal[0] = normal[0];
        body->contactNormal[1] = normal[1];
    }
}

// True when the rectangles overlap and a corner of one is closing in on the other, with the axis
// and that corner as normal and point. Overlapping bodies that already move apart give false, so
// they are not bounced again.
bool cVYRDynamicParticleWorld::BoxTest(const cVYRDynamicBody& a, const cVYRDynamicBody& b,
                                       Float32 (&normal)[2], Float32 (&point)[2])
{
    const Float32 uA[2] = {a.cosine, a.sine}, vA[2] = {-a.sine, a.cosine};
    const Float32 uB[2] = {b.cosine, b.sine}, vB[2] = {-b.sine, b.cosine};
    const Float32 d[2] = {b.x - a.x, b.y - a.y};
    const Float32 dx = uA[0] * d[0] + uA[1] * d[1];
    const Float32 dy = vA[0] * d[0] + vA[1] * d[1];
    // Cosine and sine of b's angle relative to a, which express b's axes in a's frame.
    const Float32 c = uA[0] * uB[0] + uA[1] * uB[1];
    const Float32 s = uA[0] * uB[1] - uA[1] * uB[0];
    const Float32 ac = std::fabs(c), as = std::fabs(s);
    // Separating axis test on the two axes of each body. Two aligned boxes of half length 2 whose
    // centres are 5 apart along it give 5 - 4 = 1 and are separate; an exact touch gives 0 and
    // goes on.
    if (std::fabs(dx) - (ac * b.halfLength + as * b.halfWidth + a.halfLength) > 0 ||
        std::fabs(dy) - (ac * b.halfWidth + as * b.halfLength + a.halfWidth) > 0 ||
        std::fabs(s * dy + c * dx) - (ac * a.halfLength + as * a.halfWidth + b.halfLength) > 0 ||
        std::fabs(c * dy - s * dx) - (ac * a.halfWidth + as * a.halfLength + b.halfWidth) > 0)
        return false;
    Float32 best = kParticleNoDepth;
    // A corner of one body against an axis of the other, with that body's half extent across
    // the axis and the sign the approach must have.
    const auto judge = [&](const cVYRDynamicBody& owner, const cVYRDynamicBody& other,
                           const Float32(&axis)[2], const Float32(&across)[2], Float32 reach,
                           bool approachNegative)
    {
        Float32 corner[2];
        ParticleCorner(other, axis, owner.x, owner.y, corner);
        const Float32 rx = corner[0] - owner.x, ry = corner[1] - owner.y;
        if (std::fabs(across[0] * rx + across[1] * ry) > reach)
            return;
        // Signed distance of the corner from the owner's centre along the axis. The smallest one
        // among the accepted corners wins, and on a tie the earlier axis stays.
        const Float32 depth = axis[0] * rx + axis[1] * ry;
        Float32 wb[2], wa[2];
        ParticleVelocityAt(b, corner[0], corner[1], wb);
        ParticleVelocityAt(a, corner[0], corner[1], wa);
        const Float32 approach = axis[0] * (wb[0] - wa[0]) + axis[1] * (wb[1] - wa[1]);
        // The corner must be closing in or at rest. For b's corner at 1.5 along a's axis, with b
        // moving at -1 relative to a, the product is -1.5 and passes; with b as owner the sign is
        // reversed, as the velocity is still b's less a's.
        const bool sideOk = approachNegative ? approach * depth <= 0 : approach * depth >= 0;
        if (!sideOk || !(std::fabs(depth) < best))
            return;
        best = std::fabs(depth);
        normal[0] = axis[0];
        normal[1] = axis[1];
        point[0] = corner[0];
        point[1] = corner[1];
    };
    judge(a, b, uA, vA, a.halfWidth, true);
    judge(a, b, vA, uA, a.halfLength, true);
    judge(b, a, uB, vB, b.halfWidth, false);
    judge(b, a, vB, uB, b.halfLength, false);
    return best < kParticleContact;
}

// The normal need not have unit length: its square is part of k, so the change of velocity comes
// out the same. _Joints relies on this when it passes the plain gap between its anchors.
void cVYRDynamicParticleWorld::ApplyImpulse(cVYRDynamicBody& a, cVYRDynamicBody& b,
                                            const Float32 (&n)[2], const Float32 (&p)[2])
{
    const Float32 rAx = p[0] - a.x, rAy = p[1] - a.y;
    const Float32 rBx = p[0] - b.x, rBy = p[1] - b.y;
    Float32 va[2], vb[2];
    ParticleVelocityAt(a, p[0], p[1], va);
    ParticleVelocityAt(b, p[0], p[1], vb);
    const Float32 w[2] = {va[0] - vb[0], va[1] - vb[1]};
    const Float32 crossA = ParticleCross(rAx, rAy, n);
    const Float32 crossB = ParticleCross(rBx, rBy, n);
    const Float32 k = (n[0] * n[0] + n[1] * n[1]) * (a.inverseMass + b.inverseMass) +
                      crossB * crossB * b.inverseInertia + crossA * crossA * a.inverseInertia;
    // Zero when neither body can be moved by an impulse; the division is then skipped.
    if (k > 0)
    {
        // Example with inverse masses of 1 and no turning: a closes in at 10 on a resting b, k is
        // 2 and j is -7, leaving a at about 3 and b at about 7.
        Float32 j = -kParticleRestitution * (w[0] * n[0] + w[1] * n[1]) / k;
        // Keeps the impulse from being zero, even without any relative speed.
        j = j >= 0 ? j + 0.0001f : j - 0.0001f;
        a.vx += j * a.inverseMass * n[0];
        a.vy += j * a.inverseMass * n[1];
        b.vx -= j * b.inverseMass * n[0];
        b.vy -= j * b.inverseMass * n[1];
        a.spin += crossA * a.inverseInertia * j;
        b.spin -= crossB * b.inverseInertia * j;
    }
    Float32 e[2] = {a.x - b.x, a.y - b.y};
    Float32 distance = std::sqrt(e[0] * e[0] + e[1] * e[1]);
    if (distance >= kParticleSeparation)
        return;
    Float32 length = distance;
    // Centres that coincide give no direction, so a random one is taken; its length is set to 1
    // for the division below.
    if (distance == 0)
    {
        const Float64 turn = VYRDynamicParticleRandom().RangeDouble(0.0, 2.0 * kParticlePi);
        e[0] = static_cast<Float32>(std::cos(turn));
        e[1] = static_cast<Float32>(std::sin(turn));
        length = 1.0f;
    }
    const Float32 unit[2] = {e[0] / length, e[1] / length};
    // Each body moves by the whole shortfall: centres 3 apart are both pushed by 1 and end 5
    // apart.
    const Float32 push = kParticleSeparation - distance;
    a.x += push * unit[0];
    a.y += push * unit[1];
    a.vx += unit[0];
    a.vy += unit[1];
    b.x -= push * unit[0];
    b.y -= push * unit[1];
    b.vx -= unit[0];
    b.vy -= unit[1];
}

// A joint acts like a rope: it pulls only when its anchors are further apart than the rest length
// and are not already closing. Only such a joint can break.
void cVYRDynamicParticleWorld::_Joints()
{
    for (size_t i = 0; i < mJoints.size();)
    {
        cVYRDynamicJoint& joint = mJoints[i];
        cVYRDynamicBody& a = *joint.a;
        cVYRDynamicBody& b = *joint.b;
        // Anchors are given in the body's own frame and are turned and shifted into the world
        // here.
        const Float32 pA[2] = {a.x + a.cosine * joint.anchorA[0] - a.sine * joint.anchorA[1],
                               a.y + a.sine * joint.anchorA[0] + a.cosine * joint.anchorA[1]};
        const Float32 pB[2] = {b.x + b.cosine * joint.anchorB[0] - b.sine * joint.anchorB[1],
                               b.y + b.sine * joint.anchorB[0] + b.cosine * joint.anchorB[1]};
        const Float32 d[2] = {pB[0] - pA[0], pB[1] - pA[1]};
        if (std::sqrt(d[0] * d[0] + d[1] * d[1]) <= joint.restLength)
        {
            ++i;
            continue;
        }
        const Float32 m[2] = {(pA[0] + pB[0]) * 0.5f, (pA[1] + pB[1]) * 0.5f};
        Float32 va[2], vb[2];
        ParticleVelocityAt(a, m[0], m[1], va);
        ParticleVelocityAt(b, m[0], m[1], vb);
        const Float32 w[2] = {vb[0] - va[0], vb[1] - va[1]};
        if (d[0] * w[0] + d[1] * w[1] < 0)
        {
            ++i;
            continue;
        }
        // With almost no relative speed there is nothing to correct, but the break test below
        // still runs.
        if (std::sqrt(w[0] * w[0] + w[1] * w[1]) > 0.00001f)
            ApplyImpulse(a, b, d, m);
        // An immovable end adds no momentum of its own rather than an infinite one.
        const auto momentum = [&m](const cVYRDynamicBody& body, Float32(&out)[2])
        {
            const Float32 linear = body.inverseMass > 0 ? 1.0f / body.inverseMass : 0.0f;
            const Float32 angular =
                body.inverseInertia > 0 ? body.spin / body.inverseInertia : 0.0f;
            const Float32 rx = m[0] - body.x, ry = m[1] - body.y;
            out[0] = body.vx * linear - angular * ry;
            out[1] = body.vy * linear + angular * rx;
        };
        // Taken after the impulse, so the threshold is held against what the pull left over.
        Float32 ma[2], mb[2];
        momentum(a, ma);
        momentum(b, mb);
        const Float32 r[2] = {mb[0] - ma[0], mb[1] - ma[1]};
        if (std::sqrt(r[0] * r[0] + r[1] * r[1]) > joint.breakThreshold)
            mJoints.erase(mJoints.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}
