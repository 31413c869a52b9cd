#pragma once

#include "util/PXTypes.h"

// The small records of the view code. World y points up; x and z span the ground.
struct Vec3
{
    Float32 x = 0;
    Float32 y = 0;
    Float32 z = 0;
};

inline Vec3 VYRVecAdd(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 VYRVecSub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 VYRVecScale(const Vec3& a, Float32 s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline Float32 VYRVecDot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec3 VYRVecCross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A point p is inside when nx·px + ny·py + nz·pz + d >= 0.
struct Plane
{
    Float32 nx = 0;
    Float32 ny = 0;
    Float32 nz = 0;
    Float32 d = 0;
};

// A line over the ground plane: nx·x + nz·z + d.
struct Line2
{
    Float32 nx = 0;
    Float32 nz = 0;
    Float32 d = 0;
};

// A ground edge from an origin along a direction.
struct Edge2
{
    Float32 ox = 0;
    Float32 oz = 0;
    Float32 dx = 0;
    Float32 dz = 0;
};
