#pragma once

// The control operations that animated and billboard models share: transform changes, each
// advancing the serial and marking the kind, and the highlight and tint bits of the draw info.

#include "util/PXTypes.h"

struct cVYRModelDrawInfo;
struct cVYRModelTransform;
struct Vec3;

// Answers 1.
Uint32 VYRSetTransformPosition(cVYRModelTransform& m, const Float32 (&position)[3]);
// Forward must not be zero nor parallel to up; answers 2.
Uint32 VYRSetTransformOrientation(cVYRModelTransform& m, const Float32 (&forward)[3],
                                  const Float32 (&up)[3]);
// Radians about x, y and z; -100.0 leaves an axis out. Answers 0.
Uint32 VYRSetTransformRotation(cVYRModelTransform& m, const Float32 (&angles)[3]);
// s * R * p + t and R * v, in place.
void VYRTransformModelPoint(const cVYRModelTransform& m, Float32 (&point)[3]);
void VYRTransformModelPoint(const cVYRModelTransform& m, Vec3& point);
void VYRRotateModelVector(const cVYRModelTransform& m, Float32 (&vector)[3]);
void VYRRotateModelVector(const cVYRModelTransform& m, Vec3& vector);

// 2 when the bit or the value changed, else 0.
Uint32 VYRSetDrawHighlight(cVYRModelDrawInfo& info, Uint32 value);
Uint32 VYRSetDrawTint(cVYRModelDrawInfo& info, Uint8 on);
