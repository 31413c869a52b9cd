#pragma once

#include "util/PXTypes.h"

// Bits of a point's position against a box; a point on a plane is inside.
constexpr Uint32 kVYRClipXBelow = 0x01;
constexpr Uint32 kVYRClipZBelow = 0x02;
constexpr Uint32 kVYRClipXAbove = 0x04;
constexpr Uint32 kVYRClipZAbove = 0x08;
constexpr Uint32 kVYRClipYBelow = 0x10;
constexpr Uint32 kVYRClipYAbove = 0x20;

Uint32 VYRClipOutcode(const Float32* point, const Float32 (&boxMin)[3], const Float32 (&boxMax)[3]);

// The clipper kept for reuse between clips (plain or coloured vertices), null when none is.
const void* VYRCachedMeshClipper(bool coloured);
// Deletes the kept clippers; run at application shutdown.
void VYRMeshClipperCleanup(void* context);
