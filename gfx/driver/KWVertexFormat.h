#pragma once

#include "util/PXTypes.h"

// Vertex formats: the layout of one interleaved vertex in a 32-bit value, either a fixed code
// (positive) or a descriptor (bit 31 set) counting the elements of each type. Elements follow
// each other in type order.

enum eKWVertexElement : Uint32
{
    kKWVertexElement_Position = 0,
    kKWVertexElement_BlendWeight = 1,
    kKWVertexElement_BlendIndices = 2,
    kKWVertexElement_Normal = 3,
    kKWVertexElement_PointSize = 4,
    // 0xAARRGGBB; colour 0 is the diffuse colour, colour 1 the specular one.
    kKWVertexElement_Color = 5,
    kKWVertexElement_TexCoord1 = 6,
    kKWVertexElement_TexCoord2 = 7,
    kKWVertexElement_TexCoord3 = 8,
    kKWVertexElement_TexCoord4 = 9,
};
constexpr Uint32 kKWVertexElementTypes = 10;

constexpr Uint32 kKWVertexDescriptor = 0x80000000;

// A descriptor is returned unchanged, a fixed code gives its descriptor, any other code 0.
Uint32 KWTranslateVertexFormat(Sint32 code);
// The descriptor of a list of element types, in any order.
Uint32 KWBuildVertexFormat(Uint32 count, const Uint32* elementTypes);
// Bytes per vertex.
Uint32 KWGetVertexFormatSize(Sint32 format);
// Byte offset of element index of a type inside a vertex; the index is not checked against the
// count.
Uint32 KWGetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index);
Uint32 KWGetVertexElementCount(Sint32 format, Uint32 elementType);
// Copies element index of a type out of count vertices, packed at the element's size.
void KWExtractVertexElements(Uint32 count, const void* vertices, void* out, Sint32 format,
                             Uint32 elementType, Uint32 index);
