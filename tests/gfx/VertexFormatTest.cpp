/*
 * Checks how vertex formats are described, measured and taken apart. A format is either a small
 * fixed code or a descriptor with its top bit set, and the size query accepts both. Descriptors
 * can also be built from a list of elements, and sizes, offsets and counts follow from the
 * elements they hold. The extraction test relies on those offsets to pick one element out of
 * interleaved vertices.
 */
#include "gfx/driver/KWVertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

TEST(VertexFormat, FixedCodesHaveTheirDescriptorsAndSizes)
{
    struct sCase
    {
        Sint32 code;
        Uint32 descriptor;
        Uint32 size;
    };
    // A position or normal takes 12 bytes, a colour 4 and a coordinate pair 8, so code 38 has 12 +
    // 12 + 4 + 16 = 44. Codes without a format give 0 for both values.
    const sCase cases[] = {
        {1, 0x80000101, 16},
        {2, 0x80004001, 20},
        {3, 0x80008001, 28},
        {10, 0x80004101, 24},
        {11, 0x80008101, 32},
        {32, 0x80000001, 12},
        {33, 0x80000041, 24},
        {34, 0x80000141, 28},
        {35, 0x80004041, 32},
        {36, 0x80008041, 40},
        {37, 0x80004141, 36},
        {38, 0x80008141, 44},
        {0, 0, 0},
        {5, 0, 0},
        {31, 0, 0},
        {39, 0, 0},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(KWTranslateVertexFormat(c.code), c.descriptor) << c.code;
        EXPECT_EQ(KWGetVertexFormatSize(c.code), c.size) << c.code;
        // A descriptor answers like its code.
        if (c.descriptor != 0)
            EXPECT_EQ(KWGetVertexFormatSize(static_cast<Sint32>(c.descriptor)), c.size);
    }
    // A value that is already a descriptor passes through unchanged.
    EXPECT_EQ(KWTranslateVertexFormat(static_cast<Sint32>(0x80000141)), 0x80000141u);
}

TEST(VertexFormat, BuildsDescriptorsFromElementListsInAnyOrder)
{
    const Uint32 list[] = {0, 3, 7};
    EXPECT_EQ(KWBuildVertexFormat(3, list), 0x80004041u);
    EXPECT_EQ(KWGetVertexFormatSize(static_cast<Sint32>(KWBuildVertexFormat(3, list))), 32u);
    const Uint32 shuffled[] = {7, 5, 0, 7};
    // The order of the list doesn't matter but repeats do: element 7 adds 0x4000 each time, so
    // twice gives 0x8000.
    EXPECT_EQ(KWBuildVertexFormat(4, shuffled), 0x80008101u);
    EXPECT_EQ(KWBuildVertexFormat(0, nullptr), 0x80000000u);
    // One normal and nothing else.
    EXPECT_EQ(KWGetVertexFormatSize(static_cast<Sint32>(0x80000040)), 12u);
}

TEST(VertexFormat, OffsetsAndCountsFollowTheTypeOrder)
{
    // The second pair follows position, colour and the first pair: 12 + 4 + 8 = 24.
    EXPECT_EQ(KWGetVertexElementOffset(11, kKWVertexElement_TexCoord2, 1), 24u);
    EXPECT_EQ(KWGetVertexElementOffset(38, kKWVertexElement_Color, 0), 24u);
    EXPECT_EQ(KWGetVertexElementOffset(38, kKWVertexElement_Normal, 0), 12u);
    // Positions start each layout, and the offset is plain arithmetic: it isn't checked against
    // the count, even for format 0.
    for (const Sint32 format : {1, 11, 38, 0})
        for (Uint32 i = 0; i < 3; ++i)
            EXPECT_EQ(KWGetVertexElementOffset(format, kKWVertexElement_Position, i), 12 * i);
    EXPECT_EQ(KWGetVertexElementCount(3, kKWVertexElement_TexCoord2), 2u);
    EXPECT_EQ(KWGetVertexElementCount(32, kKWVertexElement_Color), 0u);
    EXPECT_EQ(KWGetVertexElementCount(34, kKWVertexElement_Normal), 1u);
}

TEST(VertexFormat, ExtractsOneElementOfEveryVertexPacked)
{
    // Format 11: position, colour, two coordinate pairs; 32 bytes a vertex.
    std::vector<float> vertices(3 * 8);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = static_cast<float>(i);
    // The second pair starts at byte 24, float 6 of 8, so the packed result is 6, 7, 14, 15, 22,
    // 23.
    float pairs[6] = {};
    KWExtractVertexElements(3, vertices.data(), pairs, 11, kKWVertexElement_TexCoord2, 1);
    EXPECT_EQ(pairs[0], 6.0f);
    EXPECT_EQ(pairs[1], 7.0f);
    EXPECT_EQ(pairs[2], 14.0f);
    EXPECT_EQ(pairs[5], 23.0f);
    Uint32 colours[3] = {};
    KWExtractVertexElements(3, vertices.data(), colours, 11, kKWVertexElement_Color, 0);
    // The colour at byte 12 overlays the float 3, and extraction copies its bits without
    // converting them, so the raw bits are compared.
    const float three = 3.0f;
    Uint32 bits = 0;
    std::memcpy(&bits, &three, 4);
    EXPECT_EQ(colours[0], bits);
    float untouched = -1.0f;
    KWExtractVertexElements(0, vertices.data(), &untouched, 11, kKWVertexElement_Position, 0);
    EXPECT_EQ(untouched, -1.0f);
}

} // namespace
