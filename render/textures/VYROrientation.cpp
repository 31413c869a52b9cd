/*
 * Builds 3 x 3 frames around a given direction and draws random unit directions. The frame makers
 * get one perpendicular by swapping two components of the input, the other with _OrientCross, and
 * store all three with _OrientColumns; the row variants then transpose that result in place.
 * Inputs are not normalised, so a frame is orthonormal only for a unit vector.
 */
#include "render/textures/VYROrientation.h"

#include "util/cPXRandom.h"

#include <cmath>
#include <utility>

namespace
{

void _OrientCross(const float a[3], const float b[3], float out[3])
{
    // All three are computed before out is written, so out may be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void _OrientColumns(const float a[3], const float b[3], const float c[3], float m[9])
{
    // m is written while the inputs are still being read, so it must not overlap them.
    for (int row = 0; row < 3; ++row)
    {
        m[row * 3] = a[row];
        m[row * 3 + 1] = b[row];
        m[row * 3 + 2] = c[row];
    }
}

void _OrientTranspose(float m[9])
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

} // namespace

void MakeBasisAroundAxis(const float v[3], float m[9])
{
    float first[3];
    float third[3];
    // This choice keeps the divisor from being zero: x is non-zero here, and in the other branch z
    // = 0 implies x = 0, which leaves y. For v = (0, 1, 0), third is (0, 0, 1), first is (1, 0, 0)
    // and m is the identity.
    if (std::fabs(v[0]) > std::fabs(v[2]))
    {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        first[0] = v[1] / length;
        first[1] = -v[0] / length;
        first[2] = 0;
        _OrientCross(first, v, third);
    }
    else
    {
        const float length = std::sqrt(v[1] * v[1] + v[2] * v[2]);
        third[0] = 0;
        third[1] = -v[2] / length;
        third[2] = v[1] / length;
        _OrientCross(v, third, first);
    }
    _OrientColumns(first, v, third, m);
}

void RandomDirection2(float out[2], cPXRandom& random)
{
    double a, b, s;
    // Points outside the unit circle are drawn again, as the square's corners would favour the
    // diagonals; so are those within 0.01 of the centre, where the division would lose precision.
    do
    {
        a = random.RangeDouble(-1.0, 1.0);
        b = random.RangeDouble(-1.0, 1.0);
        s = a * a + b * b;
    } while (s > 1.0 || s < 0.0001);
    const double length = std::sqrt(s);
    out[0] = static_cast<float>(a / length);
    out[1] = static_cast<float>(b / length);
}

void RandomDirection3(float out[3], cPXRandom& random)
{
    double a, b, c, s;
    do
    {
        a = random.RangeDouble(-1.0, 1.0);
        b = random.RangeDouble(-1.0, 1.0);
        c = random.RangeDouble(-1.0, 1.0);
        s = a * a + b * b + c * c;
    } while (s > 1.0 || s < 0.0001);
    const double length = std::sqrt(s);
    out[0] = static_cast<float>(a / length);
    out[1] = static_cast<float>(b / length);
    out[2] = static_cast<float>(c / length);
}

void MakeOrientationFromDirection(const float d[3], float m[9])
{
    const float length = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    // A vertical d has no single horizontal perpendicular, and the division below would be by
    // zero.
    if (length == 0)
    {
        const float z[3] = {0, 0, 1};
        const float x[3] = {1, 0, 0};
        _OrientColumns(z, x, d, m);
        return;
    }
    const float p[3] = {d[2] / length, 0, -d[0] / length};
    float up[3];
    _OrientCross(d, p, up);
    _OrientColumns(p, up, d, m);
}

void MakeOrientationFromDirectionX(const float d[3], float m[9])
{
    const float length = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    if (length == 0)
    {
        const float z[3] = {0, 0, 1};
        const float x[3] = {1, 0, 0};
        _OrientColumns(d, z, x, m);
        return;
    }
    const float q[3] = {-d[2] / length, 0, d[0] / length};
    float up[3];
    _OrientCross(q, d, up);
    _OrientColumns(d, up, q, m);
}

void MakeOrientationRowsFromDirection(const float d[3], float m[9])
{
    MakeOrientationFromDirection(d, m);
    _OrientTranspose(m);
}

void MakeOrientationRowsFromDirectionX(const float d[3], float m[9])
{
    MakeOrientationFromDirectionX(d, m);
    _OrientTranspose(m);
}
