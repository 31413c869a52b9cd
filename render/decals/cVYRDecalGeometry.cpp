/*
 * Turns overlay placements, ring rectangles and model bounding boxes into texture matrices and
 * half-open cell rectangles on the terrain grid. SetGrid comes first, since it fixes the cell size
 * and map extent used for scaling and clipping. A placement passes IsPlaceable, then Place, whose
 * float rectangle becomes cells through ToCellRect or, for a ring, SplitRing. Those cells are
 * still unclipped and go to Clip, while ShadowCellRect clips its own result.
 */
#include "render/decals/cVYRDecalGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{

// Cell numbers far beyond any map, so that converting a huge coordinate cannot overflow.
constexpr Float32 kDecalCellLimit = 1073741824.0f;

Sint32 DecalCell(Float32 value)
{
    // The limit is 2 to the power 30, exact as a float, so the clamped value fits a Sint32. A NaN
    // would pass through the clamp; IsPlaceable keeps it out of placements.
    return static_cast<Sint32>(std::clamp(value, -kDecalCellLimit, kDecalCellLimit));
}

Sint32 DecalFloor(Float32 value)
{
    return DecalCell(std::floor(value));
}

Sint32 DecalCeil(Float32 value)
{
    return DecalCell(std::ceil(value));
}

} // namespace

void cVYRDecalGeometry::SetGrid(Float32 cellSize, Sint32 cellsX, Sint32 cellsZ)
{
    mInvCellSize = 1.0f / cellSize;
    mClipRect = {0, 0, cellsX, cellsZ};
}

bool cVYRDecalGeometry::IsPlaceable(const cVYRDecalPlacement& p)
{
    const Float32 values[] = {p.centreX, p.centreZ, p.width,  p.rotation,      p.aspectScale,
                              p.uScale,  p.vScale,  p.offset, p.textureAspect};
    for (Float32 value : values)
        if (!std::isfinite(value))
            return false;
    // Finite factors can still multiply to infinity or underflow to zero, and Place divides by
    // this product.
    const Float32 depth = p.aspectScale * p.textureAspect * p.width;
    return p.width != 0.0f && depth != 0.0f && std::isfinite(depth);
}

cVYRDecalPlacedArea cVYRDecalGeometry::Place(const cVYRDecalPlacement& p) const
{
    cVYRDecalPlacedArea area;
    const Float32 l = p.aspectScale * p.textureAspect;
    Float32 hx = p.width / 2.0f;
    Float32 hz = l * p.width / 2.0f;
    Float32 c = 1.0f;
    Float32 s = 0.0f;
    if (p.rotation != 0.0f)
    {
        const Float32 theta = p.rotation * 6.2831855f;
        c = std::cos(theta);
        s = std::sin(theta);
    }
    const Float32 cx = p.centreX;
    const Float32 cz = p.centreZ;
    const Float32 w = p.width;
    const Float32 lw = l * w;
    const Float32 su = p.uScale;
    const Float32 sv = p.vScale;
    const Float32 t = p.offset;
    // The last row moves the turn onto the centre, which lands on u = 0.5 * uScale + offset.
    // Unturned, with centre 100, width 32, scale 1 and offset 0, x = 84 gives u = 0 and x = 116
    // gives u = 1.
    const Float32 matrix[16] = {
        c * su / w,
        s * sv / lw,
        s,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        -s * su / w,
        c * sv / lw,
        c,
        0.0f,
        su * (cx * (1.0f - c) + cz * s) / w + su * (0.5f - cx / w) + t,
        sv * (cz * (1.0f - c) - cx * s) / lw + sv * (0.5f - cz / lw) + t,
        cz * (1.0f - c) - cx * s,
        1.0f,
    };
    std::copy(matrix, matrix + 16, area.matrix);
    area.repeats = su != 1.0f || sv != 1.0f;
    // A repeating texture turns inside the same rectangle; a single one needs the turned bounds.
    if (p.rotation != 0.0f && !area.repeats)
    {
        // Since hz is l * hx, these are the half extents of the turned rectangle's bounding box.
        // With l = 0.5, width 32 and a quarter turn, 16 by 8 becomes 8 by 16.
        hx = (l * std::fabs(s) + std::fabs(c)) * hx;
        hz = (std::fabs(s) / l + std::fabs(c)) * hz;
    }
    area.cells = {(cx - hx) * mInvCellSize, (cz - hz) * mInvCellSize, (cx + hx) * mInvCellSize,
                  (cz + hz) * mInvCellSize};
    return area;
}

void cVYRDecalGeometry::SplitRing(const cVYRDecalFloatRect& f,
                                  cVYRDecalCellRect (&pieces)[kVYRDecalRingPieces])
{
    const Float32 w = f.x1 - f.x0;
    const Float32 d = f.z1 - f.z0;
    const Float32 cx = (f.x0 + f.x1) / 2.0f;
    const Float32 cz = (f.z0 + f.z1) / 2.0f;
    const Float32 outer = w / 2.0f;
    const Float32 inner = (1.0f - 0.1f) * w / 2.0f;
    const cVYRDecalCellRect i = ToCellRect(f);
    // a and b cut the ring into five bands of rows. A 16 by 16 rectangle at the origin has a = 2
    // and b = 4, so the bands start at rows 0, 2, 4, 12 and 14.
    const Sint32 a = DecalCeil(0.2f * d * 0.5f);
    const Sint32 b = DecalCeil(0.4f * d * 0.5f);
    const Sint32 zA = i.z0 + a;
    const Sint32 zB = i.z0 + b;
    const Sint32 zB2 = i.z1 - b;
    const Sint32 zA2 = i.z1 - a;
    const auto half = [cz](Float32 radius, Sint32 z)
    {
        const Float32 dz = cz - static_cast<Float32>(z);
        return std::sqrt(radius * radius - std::min(dz * dz, radius * radius));
    };
    const auto out = [&](Sint32 z) { return half(outer, z); };
    const auto in = [&](Sint32 z) { return half(inner, z); };
    pieces[0] = {DecalFloor(cx - out(zA)), i.z0, DecalCeil(cx + out(zA)), zA};
    pieces[1] = {DecalFloor(cx - out(zA2)), zA2, DecalCeil(cx + out(zA2)), i.z1};
    // The right side comes before the left, whose x1 is cut back to this x0 so that the two do not
    // overlap in a small ring.
    pieces[3] = {std::min(DecalFloor(cx + in(zB)), DecalFloor(cx + in(zB2))), zB, i.x1, zB2};
    pieces[2] = {i.x0, zB, std::max(DecalCeil(cx - in(zB)), DecalCeil(cx - in(zB2))), zB2};
    pieces[2].x1 = std::min(pieces[2].x1, pieces[3].x0);
    pieces[4] = {DecalFloor(cx - out(zB)), zA, DecalCeil(cx - in(zA)), zB};
    pieces[5] = {DecalFloor(cx - out(zB2)), zB2, DecalCeil(cx - in(zA2)), zA2};
    pieces[6] = {DecalFloor(cx + in(zA)), zA, DecalCeil(cx + out(zB)), zB};
    pieces[7] = {DecalFloor(cx + in(zA2)), zB2, DecalCeil(cx + out(zB2)), zA2};
}

cVYRDecalCellRect cVYRDecalGeometry::ShadowCellRect(const Float32 (&dir)[3],
                                                    const Float32 (&bounds)[6]) const
{
    // The 0.07 trim drops cells the box barely enters: with 16-unit cells, x from 15.95 to 32.05
    // gives cell 1 alone instead of cells 0 to 2.
    cVYRDecalCellRect rect = {DecalFloor((bounds[0] + 0.07f) * mInvCellSize),
                              DecalFloor((bounds[2] + 0.07f) * mInvCellSize),
                              DecalCeil((bounds[3] - 0.07f) * mInvCellSize),
                              DecalCeil((bounds[5] - 0.07f) * mInvCellSize)};
    // Heights grow the shadow by a cell per 16 metres whatever the cell size.
    const Sint32 h = DecalCeil((bounds[4] - bounds[1]) * 0.0625f);
    // The sum is made in floats and clamped again, as two values at the cell limit would overflow
    // a Sint32. A direction of exactly 0 grows the low side.
    if (dir[0] <= 0.0f)
        rect.x0 = DecalCell(Float32(rect.x0) - Float32(h));
    else
        rect.x1 = DecalCell(Float32(rect.x1) + Float32(h));
    if (dir[2] <= 0.0f)
        rect.z0 = DecalCell(Float32(rect.z0) - Float32(h));
    else
        rect.z1 = DecalCell(Float32(rect.z1) + Float32(h));
    return Clip(rect);
}

void cVYRDecalGeometry::HeightProjection(Float32 size, Float32 base, Float32 (&matrix)[16])
{
    const Float32 q = 1.0f / size;
    const Float32 m[16] = {q, 0, 0, 0, 0, -q, 0, 0, q, 0, 1, 0, 0, q * base + 1.0f, 0, 1};
    std::copy(m, m + 16, matrix);
}

cVYRDecalCellRect cVYRDecalGeometry::ToCellRect(const cVYRDecalFloatRect& r)
{
    // Rounds outwards so that partly covered cells count: 0.5 to 2.1 becomes 0 to 3.
    return {DecalFloor(r.x0), DecalFloor(r.z0), DecalCeil(r.x1), DecalCeil(r.z1)};
}

cVYRDecalCellRect cVYRDecalGeometry::Intersect(const cVYRDecalCellRect& a,
                                               const cVYRDecalCellRect& b)
{
    if (a.x1 < b.x0 || a.x0 > b.x1 || a.z1 < b.z0 || a.z0 > b.z1)
        return {};
    return {std::max(a.x0, b.x0), std::max(a.z0, b.z0), std::min(a.x1, b.x1),
            std::min(a.z1, b.z1)};
}
