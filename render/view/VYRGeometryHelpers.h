#pragma once

// Stateless helpers of the renderer, camera, tools and model code: quarter turns, boxes under a
// model transform, model hit tests and the stepping of animation frames.

#include "util/PXTypes.h"

class cIVYRModelDrawable;
class cIVYRModelGeometry;
struct cVYRModelPart;
struct cVYRModelTransform;
struct cVYRRayHitQuery;

// The smallest of FLT_MAX and the values; NaN never replaces the running result.
Float32 VYRMin4(Float32 a, Float32 b, Float32 c, Float32 d);
// The largest of -FLT_MAX and the values.
Float32 VYRMax4(Float32 a, Float32 b, Float32 c, Float32 d);
Float32 VYRRotationToAngle(Sint32 rotation);
// Turns (x, z) by rotation % 4 quarter turns; a negative remainder leaves the vector.
void VYRRotateQuarterTurns(Float32 (&v)[3], Sint32 rotation);
// A negative remainder leaves x and z unwritten.
void VYRRotationToDirection(Float32 (&out)[3], Sint32 rotation);
Float32 VYRHeadingAngle(Float32 a, Float32 b);

// Box is min x, y, z then max x, y, z; the full s * R * p + t is used whatever the kind bits say.
void TransformBoundingBox(const cVYRModelTransform& transform, Float32 (&box)[6]);

// True when the ray hits the triangle (world corners) nearer than the query's best distance,
// which then becomes the hit's.
bool VYRRayHitTriangleCloser(cVYRRayHitQuery& query, const Float32* a, const Float32* b,
                             const Float32* c);
// True at the first triangle of the part, under the transform, that gave a closer hit.
bool VYRRayHitMesh(cVYRRayHitQuery& query, const cVYRModelPart& part,
                   const cVYRModelTransform& transform);
// True when a part of the geometry, under the drawable's transform, gave a closer hit; every part
// is tested.
bool VYRRayHitModel(cVYRRayHitQuery& query, const cIVYRModelDrawable& drawable,
                    const cIVYRModelGeometry& geometry);

// A position in one sequence of an animated model's frames.
struct cVYRAnimCursor
{
    static constexpr Uint8 kPingPong = 2;
    static constexpr Uint8 kLoop = 3;

    Uint16 sequence = 0;
    Uint16 sequenceCount = 0;
    Uint16 frameCount = 0;
    // One more entry than there are sequences.
    const Uint16* firstFrames = nullptr;
    Uint16 frame = 0;
    // Any mode but ping-pong and loop plays once.
    Uint8 playMode = kLoop;
    Sint8 direction = 1;
};

// One step in the cursor's direction, turning or stopping at the ends by its mode.
bool VYRStepAnimationFrame(cVYRAnimCursor& cursor);
