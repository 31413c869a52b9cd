// The terrain shadow field of the lighting manager and the colours that depend on shadow and haze.

#include "render/lighting/cVYRLightingManager.h"

#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/textures/VYROrientation.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"
#include "util/KWRect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// The largest size_t can never index the height vectors, so _VertexAt returns it for "no vertex"
// and callers compare against it before reading.
constexpr size_t kNoShadowVertex = std::numeric_limits<size_t>::max();

Float32 ShadowDot(const Float32 (&a)[3], const Float32 (&b)[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The running horizon of the sweep, kept between sweeps.
std::vector<Float32>& ShadowHorizon()
{
    // One buffer serves all lighting managers and keeps its allocation between calls. Its contents
    // don't carry over, because each sweep that runs refills it first. Two sweeps must not run at
    // the same time.
    static std::vector<Float32> horizon;
    return horizon;
}

} // namespace

// Chooses how vertex (ix, iz) maps into the height vectors, so that a sweep can walk memory line
// by line for the given view rotation. With 3 by 2 vertices, vertex (1, 0) lands at index 2, 1, 3
// and 4 for rotations 0 to 3. Heights already stored keep their old order, so they must be copied
// again after the strides change.
void cVYRLightingManager::_SetStrides(Sint32 rotation)
{
    const Sint32 vx = static_cast<Sint32>(mVerticesX);
    const Sint32 vz = static_cast<Sint32>(mVerticesZ);
    // Kept so that _ChangedWorldRect turns a rectangle back with the rotation its positions were
    // laid out for. The mask also folds negative rotations into 0 to 3.
    mStrideRotation = rotation & 3;
    switch (rotation & 3)
    {
        case 0:
            mStrideX = vz, mStrideZ = 1, mBase = 0;
            break;
        case 1:
            mStrideX = -1, mStrideZ = vx, mBase = vx - 1;
            break;
        case 2:
            mStrideX = -vz, mStrideZ = -1, mBase = vx * vz - 1;
            break;
        default:
            mStrideX = 1, mStrideZ = -vx, mBase = (vz - 1) * vx;
            break;
    }
}

void cVYRLightingManager::GetGridStrides(Sint32& strideX, Sint32& strideZ, Sint32& base) const
{
    strideX = mStrideX;
    strideZ = mStrideZ;
    base = mBase;
}

void cVYRLightingManager::GetChangedRect(Sint32 (&rect)[4]) const
{
    std::copy(std::begin(mChangedRect), std::end(mChangedRect), rect);
}

void cVYRLightingManager::GetDeferredRect(Sint32 (&rect)[4]) const
{
    std::copy(std::begin(mDeferredRect), std::end(mDeferredRect), rect);
}

// Refreshes the ground heights of an inclusive vertex rectangle, leaving the shadow heights to
// _Sweep. A rectangle that is empty after clamping, a missing terrain or a height vector that
// doesn't fit the grid leaves everything as it was.
void cVYRLightingManager::_CopyHeights(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    // Rectangles come from messages: keep them on the vertex grid.
    const Sint32 vx = static_cast<Sint32>(mVerticesX);
    const Sint32 vz = static_cast<Sint32>(mVerticesZ);
    x0 = std::max(x0, 0), z0 = std::max(z0, 0);
    x1 = std::min(x1, vx - 1), z1 = std::min(z1, vz - 1);
    if (!mpTerrain || x0 > x1 || z0 > z1 ||
        mHeights.size() != static_cast<size_t>(vx) * static_cast<size_t>(vz))
        return;
    // Both corners are inclusive, hence the + 1: x0 = 2 and x1 = 4 give a width of 3.
    const Uint32 w = static_cast<Uint32>(x1 - x0 + 1);
    const Uint32 h = static_cast<Uint32>(z1 - z0 + 1);
    // The terrain copies in its own order; the rotated order is ours to lay out.
    std::vector<Float32> rows(static_cast<size_t>(w) * h);
    mpTerrain->CopyAltitudes(KWRect{x0, z0, x1, z1}, rows.data(), w, 1);
    for (Uint32 z = 0; z < h; ++z)
        for (Uint32 x = 0; x < w; ++x)
        {
            // The strides can be negative, so the sum is formed in signed 64 bits and cast only
            // once the base has been added. For rotation 1 with 5 vertices along x, vertex (1, 2)
            // gives -1 + 10 + 4 = 13.
            const Sint64 index = static_cast<Sint64>(mStrideX) * (x0 + static_cast<Sint64>(x)) +
                                 static_cast<Sint64>(mStrideZ) * (z0 + static_cast<Sint64>(z)) +
                                 mBase;
            mHeights[static_cast<size_t>(index)] = rows[static_cast<size_t>(z) * w + x];
        }
}

// Rebuilds the shadow height of every vertex by carrying a horizon from line to line. At each
// vertex the horizon is raised to the ground, stored, lowered by the sun's slope and then shifted
// sideways to follow the sun. The whole grid is swept even after a small edit, because a shadow
// can reach far beyond the ground that changed.
void cVYRLightingManager::_Sweep()
{
    const Float32 sx = mSunDir[0];
    const Float32 sy = mSunDir[1];
    const Float32 sz = mSunDir[2];
    // Lines are visited in rising order only, so the light has to travel towards higher line
    // numbers.
    if (sx < 0.0f)
        return;
    // The sideways drift of the light, in vertices per line. Between -1 and 1 the source of a
    // shadow lies between a vertex and its direct neighbour, which is all the interpolation below
    // can reach.
    const Float32 t = -sz / sx;
    // sx = 0 makes t infinite or NaN: no sweep then either.
    if (!(t <= 1.0f && t >= -1.0f))
        return;
    // The height a shadow loses from one line to the next, negative for a sun shining downwards.
    // With cell size 16, sun (1, -1, -1) and slope 0.7 it is -11.2, so a peak of 100 shades the
    // next line up to 88.8 and the one after up to 77.6.
    const Float32 step = mCellSize * sy / sx * VYRLightingTunables().shadowSlope;
    // Lines run along z for rotations 0 and 2 and along x for 1 and 3.
    const bool alongZ = std::abs(mStrideZ) == 1;
    // Position i within line r is element r * length + i. This holds only because _SetStrides
    // makes the neighbours within a line adjacent in memory.
    const size_t length = static_cast<size_t>(alongZ ? mVerticesZ : mVerticesX);
    const size_t lines = static_cast<size_t>(alongZ ? mVerticesX : mVerticesZ);
    if (length == 0 || mHeights.size() != length * lines || mShadowHeights.size() != length * lines)
        return;
    std::vector<Float32>& horizon = ShadowHorizon();
    // Nothing casts a shadow onto the first line from outside the grid. Starting at 0 means the
    // shadow heights there are at least 0.
    horizon.assign(length, 0.0f);
    Sint32 rect[4] = {-1, -1, 0, 0};
    for (size_t r = 0; r < lines; ++r)
    {
        Sint64 first = -1;
        Sint64 last = -1;
        for (size_t i = 0; i < length; ++i)
        {
            // Taking the higher of the arriving shadow and the ground keeps a shadow height from
            // falling below its ground height. Equal heights mean the vertex is lit.
            horizon[i] = std::max(horizon[i], mHeights[r * length + i]);
            Float32& stored = mShadowHeights[r * length + i];
            // An exact comparison suffices, since unchanged input repeats the same arithmetic.
            // Only vertices that differ widen the rectangle to be redrawn.
            if (stored != horizon[i])
            {
                stored = horizon[i];
                if (first < 0)
                    first = static_cast<Sint64>(i);
                last = static_cast<Sint64>(i);
            }
            // Lowered after storing, so the drop applies to the following line and not to this
            // one.
            horizon[i] += step;
        }
        if (first >= 0)
        {
            // -1 marks a rectangle that is still empty. It has to be replaced by the first
            // position found, as a plain minimum would stay at -1.
            rect[0] = rect[0] < 0 ? static_cast<Sint32>(first)
                                  : std::min(rect[0], static_cast<Sint32>(first));
            rect[2] = std::max(rect[2], static_cast<Sint32>(last));
            if (rect[1] < 0)
                rect[1] = static_cast<Sint32>(r);
            rect[3] = static_cast<Sint32>(r);
        }
        // The shift works in place, so its direction matters: each entry must read its neighbour
        // before that neighbour is overwritten. For t <= 0 the source is i - 1 and the loop runs
        // downwards; otherwise it is i + 1 and the loop runs upwards. The entry at the edge has no
        // neighbour to read and keeps its value.
        if (t <= 0.0f)
            for (size_t i = length - 1; i >= 1; --i)
                horizon[i] = horizon[i] - (horizon[i - 1] - horizon[i]) * t;
        else
            for (size_t i = 0; i + 1 < length; ++i)
                horizon[i] = horizon[i] + (horizon[i + 1] - horizon[i]) * t;
    }
    std::copy(std::begin(rect), std::end(rect), mChangedRect);
    ++mSweepCount;
}

// Brings the shadow field up to date after the ground changed in a vertex rectangle. Heights are
// copied before the sweep that reads them, and the redraw comes last because its extent is the
// sweep's result rather than the rectangle passed in. The output rectangle is written only when
// true is returned.
bool cVYRLightingManager::_TerrainChanged(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1,
                                          KWRect* redrawn)
{
    if (!mpTerrain || !mbShadowsEnabled)
        return false;
    // During a long operation the rectangles are merely merged into one, with no copy, sweep or
    // redraw for each.
    if (mbDeferring)
    {
        mDeferredRect[0] = std::min(mDeferredRect[0], x0);
        mDeferredRect[1] = std::min(mDeferredRect[1], z0);
        mDeferredRect[2] = std::max(mDeferredRect[2], x1);
        mDeferredRect[3] = std::max(mDeferredRect[3], z1);
        return false;
    }
    if (!mpTerrain->IsInitialized())
        return false;
    _CopyHeights(x0, z0, x1, z1);
    _Sweep();
    KWRect changed;
    if (!_ChangedWorldRect(changed))
        return false;
    _RedrawTerrain(changed);
    if (redrawn)
        *redrawn = changed;
    return true;
}

// The sweep records positions and lines in the rotated order, whereas the terrain expects world x
// and z.
bool cVYRLightingManager::_ChangedWorldRect(KWRect& out) const
{
    // The first line stays at -1 when a sweep finds no difference.
    if (mChangedRect[1] < 0)
        return false;
    Sint32 world[4] = {};
    VYRRotateCellRect(mChangedRect, world, mStrideRotation, static_cast<Sint32>(mVerticesZ),
                      static_cast<Sint32>(mVerticesX));
    out = KWRect{world[0], world[1], world[2], world[3]};
    return true;
}

// Needs a terrain, which _TerrainChanged has checked before calling.
void cVYRLightingManager::_RedrawTerrain(const KWRect& rect)
{
    // The shadows over these vertices changed: their light colours are made anew before the
    // ground there is drawn again.
    cKWRefPtr<cITRNTerrainView> view;
    if (cIKWUnknown* object = mpTerrain->GetViewInterface())
        object->QueryInterface(kTRNTerrainViewIID, view.AsPPVoid());
    if (view)
        view->InvalidateLighting(&rect);
    mpTerrain->NotifyChanged(false, false, &rect, 0);
}

// Turns a world position into the index of its vertex in both height vectors; the y component is
// ignored.
size_t cVYRLightingManager::_VertexAt(const Float32 (&position)[3]) const
{
    // Callers use the one index for ground and shadow heights alike, so the vectors must have the
    // same size.
    if (mHeights.empty() || mHeights.size() != mShadowHeights.size())
        return kNoShadowVertex;
    // Positions off the terrain are clamped onto its edge.
    const Sint64 ix = VYRTableIndex(position[0] * mInvCellSize, static_cast<Uint32>(mVerticesX));
    const Sint64 iz = VYRTableIndex(position[2] * mInvCellSize, static_cast<Uint32>(mVerticesZ));
    const Sint64 index = mStrideX * ix + mStrideZ * iz + mBase;
    return index >= 0 && static_cast<size_t>(index) < mHeights.size() ? static_cast<size_t>(index)
                                                                      : kNoShadowVertex;
}

// How far a point lies below the shadow surface: positive in shadow, zero or negative in the
// light. Without a field it returns 0, which callers treat as lit.
Float32 cVYRLightingManager::ShadowDepth(const Float32 (&position)[3]) const
{
    const size_t v = _VertexAt(position);
    return v == kNoShadowVertex ? 0.0f : mShadowHeights[v] - position[1];
}

// Without a field the ground counts as height 0, so the result is the point's own height.
Float32 cVYRLightingManager::HeightAboveTerrain(const Float32 (&position)[3]) const
{
    const size_t v = _VertexAt(position);
    return v == kNoShadowVertex ? position[1] : position[1] - mHeights[v];
}

// Deeper shadow turns the normal further towards the second fill light, which darkens or tints a
// surface through the ordinary normal lookup instead of a separate shadow colour. With a bend of
// 1, a depth of 50 adds half of the light's direction before normalising.
void cVYRLightingManager::BendNormal(Float32 (&out)[3], const Float32 (&normal)[3],
                                     Float32 depth) const
{
    const Float32 k = VYRLightingTunables().shadowBend * depth * 0.01f;
    for (int i = 0; i < 3; ++i)
        out[i] = normal[i] + k * mFillLight2Dir[i];
    const Float32 squared = ShadowDot(out, out);
    // If the normal and the added part cancel out, the zero vector is returned as it is, avoiding
    // a division by zero.
    if (squared > 0.0f)
    {
        const Float32 scale = 1.0f / std::sqrt(squared);
        for (Float32& c : out)
            c *= scale;
    }
}

// The signed distance from the haze origin along the haze axis, in units set by the axis's length.
// Callers square it, so the sign has no effect on them.
Float32 cVYRLightingManager::_Haze(const Float32 (&position)[3]) const
{
    const Float32 d[3] = {position[0] - mHazeOrigin[0], position[1] - mHazeOrigin[1],
                          position[2] - mHazeOrigin[2]};
    return ShadowDot(d, mHazeAxis);
}

void cVYRLightingManager::GetTerrainPointColour(const Float32 (&position)[3], Uint8 (&rgb)[3]) const
{
    // Straight up is the normal used when there is no terrain to ask.
    Float32 normal[3] = {0.0f, 1.0f, 0.0f};
    if (mpTerrain)
        mpTerrain->GetSmoothNormal(position[0], position[2], normal);
    if (mbShadowsEnabled)
    {
        const Float32 depth = ShadowDepth(position);
        if (depth > 0.0f)
        {
            const Float32 plain[3] = {normal[0], normal[1], normal[2]};
            BendNormal(normal, plain, depth);
        }
    }
    Float32 s[3];
    ShadeNormal(s, normal);
    const Float32 w = VYRLightingTunables().terrainPointWeight;
    // Moves the shade towards white by 1 - w. With w = 0.6 a shade of 0.5 becomes 0.5 + 0.5 * 0.4
    // = 0.7.
    for (int i = 0; i < 3; ++i)
        rgb[i] = VYRColourComponentToByte(s[i] + (1.0f - s[i]) * (1.0f - w));
}

// Fades from full strength on lit ground to 0 where the shadow surface is shadowDepthRange or more
// above the ground. By day, with a range of 50, a depth of 25 gives 0.5; at night level 1 and a
// darkening of 0.6 the same depth gives 0.4 * 0.5 = 0.2.
Float32 cVYRLightingManager::GetShadowFactor(const Float32 (&xz)[2]) const
{
    const Float32 position[3] = {xz[0], 0.0f, xz[1]};
    const size_t v = _VertexAt(position);
    const Float32 e = v == kNoShadowVertex ? 0.0f : mShadowHeights[v] - mHeights[v];
    const sVYRLightingTunables& t = VYRLightingTunables();
    if (e > t.shadowDepthRange)
        return 0.0f;
    const Float32 base = 1.0f - t.shadowDarkening * mNightLevel;
    // A range of 0 never reaches the division: a positive depth has already returned 0, and other
    // depths take the first branch.
    return e <= 0.0f ? base : base * (1.0f - e / t.shadowDepthRange);
}

// Finds the cells that a box and its shadow may cover, as x0, z0, x1, z1. The box holds its
// minimum corner followed by its maximum corner. Each axis is extended on its own, away from the
// sun, with ground heights sampled along the middle of the box.
bool cVYRLightingManager::GetShadowExtent(const Float32 (&box)[6], Sint32 (&rect)[4]) const
{
    const Sint32 nx = static_cast<Sint32>(mCellsX);
    const Sint32 nz = static_cast<Sint32>(mCellsZ);
    const auto cell = [this](Float32 v, bool up, Sint32 limit)
    {
        const Float32 c = up ? std::ceil(v * mInvCellSize) : std::floor(v * mInvCellSize);
        // The limits are tested on the float, before the cast, because casting a value outside the
        // integer's range is undefined. The negated test also sends NaN to 0.
        return !(c > 0.0f) ? 0 : c >= static_cast<Float32>(limit) ? limit : static_cast<Sint32>(c);
    };
    Sint32 x0 = cell(box[0], false, nx);
    Sint32 x1 = cell(box[3], true, nx);
    Sint32 z0 = cell(box[2], false, nz);
    Sint32 z1 = cell(box[5], true, nz);
    const Float32 top = box[4];
    const Float32 dx = mSunDirView[0];
    const Float32 dy = mSunDirView[1];
    const Float32 dz = mSunDirView[2];
    const Float32 midX = (box[0] + box[3]) * 0.5f;
    const Float32 midZ = (box[2] + box[5]) * 0.5f;
    const auto ground = [this](Float32 x, Float32 z)
    { return mpTerrain ? mpTerrain->GetAltitude(x, z) : 0.0f; };
    // The shadow line falls by |dy| per |d| of horizontal run from the box's far edge.
    if (dx > 0.0f)
        while (x1 < nx)
        {
            const Float32 x = static_cast<Float32>(x1 + 1) * mCellSize;
            // Looks one cell edge ahead and stops where the shadow line meets the ground. With
            // cell size 16, top 40, direction dx = 1 and dy = -1, a far edge at 16 and flat ground
            // at 0, the line is at 24, 8 and -8 for x = 32, 48 and 64, so x1 grows from 1 to 3.
            // The grid limit ends the loop even if the line never falls.
            if (!(top + (x - box[3]) * dy / dx > ground(x, midZ)))
                break;
            ++x1;
        }
    else if (dx < 0.0f)
        while (x0 > 0)
        {
            const Float32 x = static_cast<Float32>(x0 - 1) * mCellSize;
            if (!(top + (box[0] - x) * dy / -dx > ground(x, midZ)))
                break;
            --x0;
        }
    if (dz > 0.0f)
        while (z1 < nz)
        {
            const Float32 z = static_cast<Float32>(z1 + 1) * mCellSize;
            if (!(top + (z - box[5]) * dy / dz > ground(midX, z)))
                break;
            ++z1;
        }
    else if (dz < 0.0f)
        while (z0 > 0)
        {
            const Float32 z = static_cast<Float32>(z0 - 1) * mCellSize;
            if (!(top + (box[2] - z) * dy / -dz > ground(midX, z)))
                break;
            --z0;
        }
    rect[0] = x0, rect[1] = z0, rect[2] = x1, rect[3] = z1;
    return true;
}

// Finds the affine map from world positions to texture coordinates that best fits the given pairs.
// The points are flattened along the sun direction in model space, u and v are each fitted by
// least squares, and the result is then rewritten to accept world positions. On failure the matrix
// is left untouched.
bool cVYRLightingManager::FitShadowProjection(Uint32 count, const Float32* points,
                                              const Float32* uvs,
                                              const cVYRModelTransform& transform,
                                              Float32 (&matrix)[16]) const
{
    if (!points || !uvs)
        return false;
    const bool rotated = transform.kind & cVYRModelTransform::kRotationSet;
    Float32 q3[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            q3[r][c] = rotated ? transform.rotation[c][r] : transform.rotation[r][c];
    const Float32 sInv =
        (transform.kind & cVYRModelTransform::kScaleSet) ? 1.0f / transform.scale : 1.0f;
    Float32 q[3];
    Float32 dObj[3];
    for (int r = 0; r < 3; ++r)
    {
        // q is the constant part of the inverse placement: a world point w goes to model space as
        // the inverse rotation and scale applied to w, plus q.
        q[r] = -sInv * (q3[r][0] * transform.translation[0] + q3[r][1] * transform.translation[1] +
                        q3[r][2] * transform.translation[2]);
        dObj[r] =
            -(q3[r][0] * mSunDirView[0] + q3[r][1] * mSunDirView[1] + q3[r][2] * mSunDirView[2]);
    }
    Float32 basis[9];
    MakeOrientationRowsFromDirection(dObj, basis);
    Float64 aa = 0, ab = 0, sa = 0, bb = 0, sb = 0, n = 0;
    Float64 ua = 0, ub = 0, su = 0, va = 0, vb = 0, sv = 0;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Float32* p = points + 3 * static_cast<size_t>(i);
        const Float32* uv = uvs + 2 * static_cast<size_t>(i);
        // a and b are the point's coordinates on the first two basis rows. The third row is not
        // used, so depth along the sun has no influence on the fit.
        const Float64 a = basis[0] * p[0] + basis[1] * p[1] + basis[2] * p[2];
        const Float64 b = basis[3] * p[0] + basis[4] * p[1] + basis[5] * p[2];
        aa += a * a, ab += a * b, sa += a, bb += b * b, sb += b, n += 1;
        ua += uv[0] * a, ub += uv[0] * b, su += uv[0];
        va += uv[1] * a, vb += uv[1] * b, sv += uv[1];
    }
    // The normal equations for u = c0 a + c1 b + c2, and likewise for v. Both share this matrix,
    // so one inverse serves the two right-hand sides.
    const Float64 m[3][3] = {{aa, ab, sa}, {ab, bb, sb}, {sa, sb, n}};
    const Float64 adj[3][3] = {
        {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
         m[0][1] * m[1][2] - m[0][2] * m[1][1]},
        {m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
         m[0][2] * m[1][0] - m[0][0] * m[1][2]},
        {m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
         m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
    const Float64 det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    // Fewer than three points, or points in one line as seen from the sun, give a determinant near
    // 0 and no unique fit. Points at (0, 0), (1, 0) and (0, 1) give 1 and pass. The negated
    // comparison also rejects NaN.
    if (!(det >= 0.01))
        return false;
    const Float64 rhsU[3] = {ua, ub, su};
    const Float64 rhsV[3] = {va, vb, sv};
    Float32 c[3];
    Float32 e[3];
    for (int r = 0; r < 3; ++r)
    {
        c[r] = static_cast<Float32>(
            (adj[r][0] * rhsU[0] + adj[r][1] * rhsU[1] + adj[r][2] * rhsU[2]) / det);
        e[r] = static_cast<Float32>(
            (adj[r][0] * rhsV[0] + adj[r][1] * rhsV[1] + adj[r][2] * rhsV[2]) / det);
    }
    Float32 rows[3][4];
    for (int k = 0; k < 3; ++k)
    {
        // Puts the fitted coefficients back onto the basis rows, so that the row takes a
        // model-space point directly. The third row simply passes z through.
        rows[0][k] = c[0] * basis[k] + c[1] * basis[3 + k];
        rows[1][k] = e[0] * basis[k] + e[1] * basis[3 + k];
        rows[2][k] = k == 2 ? 1.0f : 0.0f;
    }
    rows[0][3] = c[2], rows[1][3] = e[2], rows[2][3] = 0.0f;
    if (transform.kind != 0)
        for (auto& row : rows)
        {
            // The row is overwritten below, while its constant term still needs the model-space
            // coefficients.
            const Float32 r[3] = {row[0], row[1], row[2]};
            for (int k = 0; k < 3; ++k)
                row[k] = rotated ? sInv * (transform.rotation[k][0] * r[0] +
                                           transform.rotation[k][1] * r[1] +
                                           transform.rotation[k][2] * r[2])
                                 : sInv * r[k];
            row[3] = r[0] * q[0] + r[1] * q[1] + r[2] * q[2] + row[3];
        }
    for (int k = 0; k < 4; ++k)
    {
        // Each group of four holds one column, so the constant terms end up in elements 12 to 14
        // and the bottom row is 0, 0, 0, 1.
        matrix[4 * k] = rows[0][k];
        matrix[4 * k + 1] = rows[1][k];
        matrix[4 * k + 2] = rows[2][k];
        matrix[4 * k + 3] = k == 3 ? 1.0f : 0.0f;
    }
    return true;
}

void cVYRLightingManager::GetShadedColour(Float32 (&rgb)[3], const Float32 (&normal)[3],
                                          const Float32 (&position)[3]) const
{
    // The depth is taken at the point's own height, so the upper part of an object can be lit
    // while its foot is in shadow.
    const Float32 depth = mbShadowsEnabled ? ShadowDepth(position) : 0.0f;
    if (depth > 0.0f)
    {
        Float32 bent[3];
        BendNormal(bent, normal, depth);
        ShadeNormal(rgb, bent);
    }
    else
    {
        ShadeNormal(rgb, normal);
    }
}

void cVYRLightingManager::GetShadedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                               const Float32 (&position)[3]) const
{
    Float32 c[3];
    GetShadedColour(c, normal, position);
    for (int i = 0; i < 3; ++i)
        rgb[i] = VYRColourComponentToByte(c[i]);
}

void cVYRLightingManager::GetHazedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                              const Float32 (&position)[3]) const
{
    Float32 lit[3];
    Float32 depth = 0.0f;
    if (mbShadowsEnabled)
    {
        // The depth is measured from the ground beneath the point, so everything above one spot
        // gets the same shadow whatever its height.
        const Float32 ground[3] = {
            position[0], mpTerrain ? mpTerrain->GetAltitude(position[0], position[2]) : 0.0f,
            position[2]};
        depth = ShadowDepth(ground);
    }
    if (depth > 0.0f)
    {
        Float32 bent[3];
        BendNormal(bent, normal, depth);
        ShadeNormal(lit, bent);
    }
    else
    {
        ShadeNormal(lit, normal);
    }
    const Float32 h = _Haze(position);
    // Haze only dims the colour here: h = 0.5 leaves 0.75 of it. The haze colour itself is not
    // added.
    for (int i = 0; i < 3; ++i)
        rgb[i] = VYRColourComponentToByte((1.0f - h * h) * lit[i]);
}

// Writes six bytes per vertex for a run along x: the main colour, then a secondary colour made of
// ambient light and haze. Grid indices are in world order, as _VertexAt applies the view rotation.
// Both strides count bytes.
void cVYRLightingManager::ShadeTerrainVertices(Sint32 iz, Sint32 ix0, Uint32 count,
                                               const Float32* normals, Uint32 normalStride,
                                               Uint8* out, Uint32 outStride) const
{
    const auto* normalBytes = reinterpret_cast<const Uint8*>(normals);
    for (Uint32 k = 0; k < count; ++k)
    {
        Float32 normal[3];
        // Copying bytes lets the stride be any number of bytes, without requiring the normals to
        // be aligned as floats.
        std::memcpy(normal, normalBytes + static_cast<size_t>(k) * normalStride, sizeof normal);
        Uint8* o = out + static_cast<size_t>(k) * outStride;
        Float32 lit[3];
        // With shadows off, neither shadow nor haze enters the colours.
        if (!mbShadowsEnabled)
        {
            ShadeNormal(lit, normal);
            for (int i = 0; i < 3; ++i)
            {
                o[i] = VYRColourComponentToByte(lit[i]);
                o[3 + i] = VYRColourComponentToByte(mAmbient[i] * lit[i]);
            }
            continue;
        }
        // The 64-bit cast keeps the sum signed; adding the unsigned k directly would wrap for a
        // negative ix0. Height 0 affects only the haze, since the shadow depth below comes from
        // the stored ground height.
        const Float32 position[3] = {static_cast<Float32>(ix0 + static_cast<Sint64>(k)) * mCellSize,
                                     0.0f, static_cast<Float32>(iz) * mCellSize};
        const Float32 h = _Haze(position);
        const size_t v = _VertexAt(position);
        const Float32 e = v == kNoShadowVertex ? 0.0f : mShadowHeights[v] - mHeights[v];
        if (e > 0.0f)
        {
            Float32 bent[3];
            BendNormal(bent, normal, e);
            ShadeNormal(lit, bent);
        }
        else
        {
            ShadeNormal(lit, normal);
        }
        for (int i = 0; i < 3; ++i)
        {
            o[i] = VYRColourComponentToByte((1.0f - h * h) * lit[i]);
            // The secondary colour gains the share of haze that the main colour lost: for h = 0.5
            // the main colour keeps 0.75 and a quarter of the haze colour is added here.
            o[3 + i] = VYRColourComponentToByte(h * h * mHazeColour[i] + mAmbient[i] * lit[i]);
        }
    }
}
