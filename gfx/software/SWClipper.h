#pragma once

#include "util/PXTypes.h"

// The software rasteriser's polygon clipper: triangles and quadrilaterals in screen space are
// clipped against the depth range (values of q) and the viewport, and what is left goes to the
// driver's triangle handlers as a fan. There is one clipper per process.

struct SWVertex
{
    float x;
    float y;
    // 0 on the near plane, 1 on the far plane.
    float z;
    // 1 / w.
    float q;
    Uint32 colour;
    Uint32 secondaryColour;
    float u;
    float v;
};
static_assert(sizeof(SWVertex) == 32);

// Clip flags: the vertex lies outside that plane.
constexpr Uint8 kSWClipNear = 0x01;
constexpr Uint8 kSWClipFar = 0x02;
constexpr Uint8 kSWClipTop = 0x04;
constexpr Uint8 kSWClipBottom = 0x08;
constexpr Uint8 kSWClipLeft = 0x10;
constexpr Uint8 kSWClipRight = 0x20;

// How colour is carried to the vertices made by clipping.
constexpr Uint32 kSWClipModeFlat = 0;
constexpr Uint32 kSWClipModeLuminance = 2;
constexpr Uint32 kSWClipModeGouraud = 3;
constexpr Uint32 kSWClipModeAlpha = 4;
constexpr Uint32 kSWClipModeFlatNearOnly = 5;
constexpr Uint32 kSWClipModeLuminanceAlpha = 6;
constexpr Uint32 kSWClipModeTwoColour = 7;

// Texture coordinates interpolated in screen space; the low half 0: depth interpolated too.
constexpr Uint32 kSWInterpolationAffine = 0x00010000;

// The handlers answer 0 when they drew. The list handlers get index triples (quadruples) that
// count from base; vertices handed to them are overwritten by the next clip.
struct SWPrimitiveHandlers
{
    int (*quad)(SWVertex* const* vertices) = nullptr;
    int (*quadList)(Uint32 count, SWVertex* base, const Uint32* indices) = nullptr;
    int (*triangle)(SWVertex* const* vertices) = nullptr;
    int (*triangleList)(Uint32 count, SWVertex* base, const Uint32* indices) = nullptr;
    void* spare = nullptr;
};

void SWSetPrimitiveHandlers(const SWPrimitiveHandlers& table);
// The viewport in the vertices' screen units and the values of q at the near and far planes.
void SWSetViewport(float left, float top, float width, float height, float nearValue,
                   float farValue);
void SWSetInterpolationMode(Uint32 word);
void SWSetClipMode(Uint32 mode);

// Results: the handler's, or 0 drawn / -1 nothing left.
int SWDrawTriangle(SWVertex* const* vertices, const Uint8* flags);
int SWDrawTriangleFlat(SWVertex* const* vertices, const Uint8* flags);
int SWDrawQuad(SWVertex* const* vertices, const Uint8* flags);
int SWDrawQuadFlat(SWVertex* const* vertices, const Uint8* flags);
// count 3 or 4; orFlags the OR of the flags after the clip mask.
int SWClipPolygon(SWVertex* const* vertices, const Uint8* flags, Uint8 orFlags, Uint32 count);
