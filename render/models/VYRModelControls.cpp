/*
 * Changes the position and rotation of a model transform, maps points and vectors through it, and
 * switches the highlight and tint of a draw info. A setter that alters a transform advances its
 * serial and marks the part in kind. Transform setters answer a fixed number whether or not
 * anything changed, so the serial is what tells a change, while the draw info setters answer 0
 * when nothing did.
 */
#include "render/models/VYRModelControls.h"

#include "render/models/cIVYRModelDrawable.h"
#include "render/view/VYRViewTypes.h"

#include <cmath>

namespace
{

constexpr Float32 kTransformUnsetAngle = -100.0f;

// Multiplies on the right, so the new rotation reaches a point before those already in the matrix.
// The product is built apart because each element still needs the old row.
void _TransformMultiply(cVYRModelTransform& m, const Float32 (&right)[3][3])
{
    Float32 result[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result[i][j] = m.rotation[i][0] * right[0][j] + m.rotation[i][1] * right[1][j] +
                           m.rotation[i][2] * right[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.rotation[i][j] = result[i][j];
    m.kind |= cVYRModelTransform::kRotationSet;
    ++m.serial;
}

} // namespace

Uint32 VYRSetTransformPosition(cVYRModelTransform& m, const Float32 (&position)[3])
{
    for (int i = 0; i < 3; ++i)
        m.translation[i] = position[i];
    m.kind |= cVYRModelTransform::kTranslationSet;
    ++m.serial;
    return 1;
}

Uint32 VYRSetTransformOrientation(cVYRModelTransform& m, const Float32 (&forward)[3],
                                  const Float32 (&up)[3])
{
    // A zero forward makes this length zero, and an up parallel to it makes side zero; dividing by
    // either would fill the matrix with values that are not finite.
    const Float32 length =
        std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    const Float32 f[3] = {forward[0] / length, forward[1] / length, forward[2] / length};
    Float32 x[3] = {up[1] * f[2] - up[2] * f[1], up[2] * f[0] - up[0] * f[2],
                    up[0] * f[1] - up[1] * f[0]};
    const Float32 side = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (Float32& value : x)
        value /= side;
    // Needs no scaling, as f and x are perpendicular unit vectors. Forward (0, 0, 2) with up (0,
    // 1, 0) gives x (1, 0, 0), y (0, 1, 0) and f (0, 0, 1), the identity.
    const Float32 y[3] = {f[1] * x[2] - f[2] * x[1], f[2] * x[0] - f[0] * x[2],
                          f[0] * x[1] - f[1] * x[0]};
    for (int i = 0; i < 3; ++i)
    {
        m.rotation[i][0] = x[i];
        m.rotation[i][1] = y[i];
        m.rotation[i][2] = f[i];
    }
    ++m.serial;
    m.kind |= cVYRModelTransform::kRotationSet;
    return 2;
}

Uint32 VYRSetTransformRotation(cVYRModelTransform& m, const Float32 (&a)[3])
{
    const bool given[3] = {a[0] != kTransformUnsetAngle, a[1] != kTransformUnsetAngle,
                           a[2] != kTransformUnsetAngle};
    if (!given[0] && !given[1] && !given[2])
        return 0;
    if (given[0] && given[1] && given[2])
    {
        const Float32 cx = std::cos(a[0]), sx = std::sin(a[0]);
        const Float32 cy = std::cos(a[1]), sy = std::sin(a[1]);
        const Float32 cz = std::cos(a[2]), sz = std::sin(a[2]);
        // This is Rx * Ry * Rz written out, so a point turns about z first and x last. The
        // single-axis steps below multiply in the same order.
        const Float32 r[3][3] = {{cy * cz, -cy * sz, sy},
                                 {sx * sy * cz + cx * sz, cx * cz - sx * sy * sz, -sx * cy},
                                 {sx * sz - cx * sy * cz, cx * sy * sz + sx * cz, cx * cy}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.rotation[i][j] = r[i][j];
        m.kind |= cVYRModelTransform::kRotationSet;
        ++m.serial;
        return 0;
    }
    // Some axes alone replace an earlier rotation rather than adding to it.
    if (m.kind & cVYRModelTransform::kRotationSet)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.rotation[i][j] = i == j ? 1.0f : 0.0f;
        m.kind &= static_cast<Uint8>(~cVYRModelTransform::kRotationSet);
        ++m.serial;
    }
    // While no rotation is marked, these steps multiply into whatever the matrix holds, so it has
    // to be the identity for the angles to stand alone.
    if (given[0])
    {
        const Float32 c = std::cos(a[0]), s = std::sin(a[0]);
        _TransformMultiply(m, {{1, 0, 0}, {0, c, -s}, {0, s, c}});
    }
    if (given[1])
    {
        const Float32 c = std::cos(a[1]), s = std::sin(a[1]);
        _TransformMultiply(m, {{c, 0, s}, {0, 1, 0}, {-s, 0, c}});
    }
    if (given[2])
    {
        const Float32 c = std::cos(a[2]), s = std::sin(a[2]);
        _TransformMultiply(m, {{c, -s, 0}, {s, c, 0}, {0, 0, 1}});
    }
    return 0;
}

void VYRTransformModelPoint(const cVYRModelTransform& m, Float32 (&p)[3])
{
    // Saved first because the loop overwrites p. With scale 2, no rotation and an x translation of
    // 1, x 3 becomes 2 * 3 + 1 = 7.
    const Float32 x = p[0];
    const Float32 y = p[1];
    const Float32 z = p[2];
    for (int i = 0; i < 3; ++i)
        p[i] = m.scale * (m.rotation[i][0] * x + m.rotation[i][1] * y + m.rotation[i][2] * z) +
               m.translation[i];
}

void VYRTransformModelPoint(const cVYRModelTransform& m, Vec3& point)
{
    Float32 p[3] = {point.x, point.y, point.z};
    VYRTransformModelPoint(m, p);
    point = {p[0], p[1], p[2]};
}

// Leaves out scale and translation, so a direction keeps its length under a pure rotation.
void VYRRotateModelVector(const cVYRModelTransform& m, Float32 (&v)[3])
{
    const Float32 x = v[0];
    const Float32 y = v[1];
    const Float32 z = v[2];
    for (int i = 0; i < 3; ++i)
        v[i] = m.rotation[i][0] * x + m.rotation[i][1] * y + m.rotation[i][2] * z;
}

void VYRRotateModelVector(const cVYRModelTransform& m, Vec3& vector)
{
    Float32 v[3] = {vector.x, vector.y, vector.z};
    VYRRotateModelVector(m, v);
    vector = {v[0], v[1], v[2]};
}

Uint32 VYRSetDrawHighlight(cVYRModelDrawInfo& info, Uint32 value)
{
    const bool on = value != 0;
    // Both the bit and the value count: going from 3 to 5 answers 2, and a repeated 5 answers 0.
    if (((info.bits & cVYRModelDrawInfo::kHighlightSet) != 0) == on && info.highlight == value)
        return 0;
    if (on)
        info.bits |= cVYRModelDrawInfo::kHighlightSet;
    else
        info.bits &= static_cast<Uint8>(~cVYRModelDrawInfo::kHighlightSet);
    info.highlight = static_cast<Uint8>(value);
    return 2;
}

Uint32 VYRSetDrawTint(cVYRModelDrawInfo& info, Uint8 on)
{
    // Any nonzero value means on, so 1 followed by 2 answers 0.
    if (((info.bits & cVYRModelDrawInfo::kTinted) != 0) == (on != 0))
        return 0;
    if (on)
        info.bits |= cVYRModelDrawInfo::kTinted;
    else
        info.bits &= static_cast<Uint8>(~cVYRModelDrawInfo::kTinted);
    return 2;
}
