/*
 * Does the arithmetic of vertex formats from tables indexed by element type. A format is first
 * turned into a descriptor, whose bit fields hold the count of each type; sizes and offsets are
 * sums of count times element size. Extraction combines both to walk interleaved vertices. The
 * functions keep no state.
 */
#include "gfx/driver/KWVertexFormat.h"

#include <cstring>

namespace
{

constexpr Uint32 kVertexElementSize[kKWVertexElementTypes] = {12, 4, 4, 12, 4, 4, 4, 8, 12, 16};
// Shift and mask together cut a type's count out of a descriptor. 0x80004101 has bits 0, 8 and 14
// set: one position, one colour and one TexCoord2, so 12 + 4 + 8 = 24 bytes.
constexpr Uint32 kVertexFieldShift[kKWVertexElementTypes] = {0, 2, 5, 6, 7, 8, 10, 14, 18, 22};
constexpr Uint32 kVertexFieldMask[kKWVertexElementTypes] = {3, 7, 1, 1, 1, 3, 15, 15, 15, 15};
// The fields of the types before each type.
constexpr Uint32 kVertexPrecedingMask[kKWVertexElementTypes] = {
    0, 0x3, 0x1f, 0x3f, 0x7f, 0xff, 0x3ff, 0x3fff, 0x3ffff, 0x3fffff};

// The size must equal the sum its descriptor gives, because strides come from size but offsets
// from the descriptor.
struct sFixedVertexFormat
{
    Sint32 code;
    Uint32 descriptor;
    Uint32 size;
};

constexpr sFixedVertexFormat kFixedVertexFormats[] = {
    {1, 0x80000101, 16},  {2, 0x80004001, 20},  {3, 0x80008001, 28},  {10, 0x80004101, 24},
    {11, 0x80008101, 32}, {32, 0x80000001, 12}, {33, 0x80000041, 24}, {34, 0x80000141, 28},
    {35, 0x80004041, 32}, {36, 0x80008041, 40}, {37, 0x80004141, 36}, {38, 0x80008141, 44},
};

const sFixedVertexFormat* _FindFixedVertexFormat(Sint32 code)
{
    for (const sFixedVertexFormat& fixed : kFixedVertexFormats)
        if (fixed.code == code)
            return &fixed;
    return nullptr;
}

// Bit 31 lies outside all the fields, so the descriptor mark adds nothing to the size.
Uint32 _DescriptorSize(Uint32 descriptor)
{
    Uint32 words = 0;
    for (Uint32 type = 0; type < kKWVertexElementTypes; ++type)
        words += (kVertexElementSize[type] / 4) *
                 ((descriptor >> kVertexFieldShift[type]) & kVertexFieldMask[type]);
    return 4 * words;
}

} // namespace

Uint32 KWTranslateVertexFormat(Sint32 code)
{
    // Bit 31 is the sign bit, so a negative code is already a descriptor.
    if (code < 0)
        return static_cast<Uint32>(code);
    const sFixedVertexFormat* fixed = _FindFixedVertexFormat(code);
    return fixed ? fixed->descriptor : 0;
}

Uint32 KWBuildVertexFormat(Uint32 count, const Uint32* elementTypes)
{
    // Types outside the table are left out; a count past its field spills into the next, as
    // no caller builds such lists.
    Uint32 descriptor = kKWVertexDescriptor;
    // Each element adds one to its type's field, which makes the order irrelevant: types 0, 5 and
    // 7 give 0x80004101.
    for (Uint32 i = 0; i < count; ++i)
        if (elementTypes[i] < kKWVertexElementTypes)
            descriptor += 1u << kVertexFieldShift[elementTypes[i]];
    return descriptor;
}

Uint32 KWGetVertexFormatSize(Sint32 format)
{
    if (const sFixedVertexFormat* fixed = _FindFixedVertexFormat(format))
        return fixed->size;
    // An unknown positive code translates to 0 and so has size 0.
    return _DescriptorSize(KWTranslateVertexFormat(format));
}

Uint32 KWGetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index)
{
    if (elementType >= kKWVertexElementTypes)
        return 0;
    // Masking off this type and the later ones leaves the size of what lies before it. In format
    // 11, TexCoord2 number 1 is at 12 + 4 + 8 = 24.
    Uint32 offset = kVertexElementSize[elementType] * index;
    if (elementType > 0)
        offset += _DescriptorSize(KWTranslateVertexFormat(format) &
                                  (kKWVertexDescriptor | kVertexPrecedingMask[elementType]));
    return offset;
}

Uint32 KWGetVertexElementCount(Sint32 format, Uint32 elementType)
{
    if (elementType >= kKWVertexElementTypes)
        return 0;
    return (KWTranslateVertexFormat(format) >> kVertexFieldShift[elementType]) &
           kVertexFieldMask[elementType];
}

void KWExtractVertexElements(Uint32 count, const void* vertices, void* out, Sint32 format,
                             Uint32 elementType, Uint32 index)
{
    if (elementType >= kKWVertexElementTypes)
        return;
    // The stride is the format's own size, so the vertices must be packed without padding between
    // them.
    const Uint32 stride = KWGetVertexFormatSize(format);
    const Uint32 size = kVertexElementSize[elementType];
    const auto* source =
        static_cast<const Uint8*>(vertices) + KWGetVertexElementOffset(format, elementType, index);
    auto* target = static_cast<Uint8*>(out);
    for (Uint32 i = 0; i < count; ++i)
        std::memcpy(target + static_cast<size_t>(i) * size,
                    source + static_cast<size_t>(i) * stride, size);
}
