#pragma once

#include "util/PXTypes.h"

// A render-state descriptor: the value bits and the mask of the bits that must hold. The value
// word has the layout of the draw context's cached state word.
struct cVYRDrawStateBits
{
    static constexpr Uint32 kColourWrite = 1u << 0;
    static constexpr Uint32 kDepthWrite = 1u << 1;
    static constexpr Uint32 kDepthTest = 1u << 2;
    static constexpr Uint32 kAlphaTest = 1u << 3;
    static constexpr Uint32 kBlending = 1u << 4;
    static constexpr Uint32 kTexture0 = 1u << 5;
    static constexpr Uint32 kFaceCulling = 1u << 6;
    static constexpr Uint32 kTexture1 = 1u << 28;
    static constexpr Uint32 kFlags = 0x7f;

    static constexpr Uint32 kDepthFuncShift = 7;
    static constexpr Uint32 kAlphaFuncShift = 10;
    static constexpr Uint32 kBlendSourceShift = 13;
    static constexpr Uint32 kBlendDestinationShift = 17;
    static constexpr Uint32 kAlphaReferenceShift = 21;
    static constexpr Uint32 kEnvMode0Shift = 25;
    static constexpr Uint32 kEnvMode1Shift = 29;

    static constexpr Uint32 kDepthFuncMask = 0x7u << kDepthFuncShift;
    static constexpr Uint32 kAlphaFuncMask = 0x7u << kAlphaFuncShift;
    static constexpr Uint32 kBlendSourceMask = 0xfu << kBlendSourceShift;
    static constexpr Uint32 kBlendDestinationMask = 0xfu << kBlendDestinationShift;
    static constexpr Uint32 kAlphaReferenceMask = 0xfu << kAlphaReferenceShift;
    static constexpr Uint32 kEnvMode0Mask = 0x7u << kEnvMode0Shift;
    static constexpr Uint32 kEnvMode1Mask = 0x7u << kEnvMode1Shift;

    // A field argument that leaves the field uncared for.
    static constexpr Uint32 kDontCare = 0xffffffff;
    static constexpr Float32 kDontCareReference = -1.0f;

    cVYRDrawStateBits() = default;
    constexpr cVYRDrawStateBits(Uint32 valueBits, Uint32 maskBits)
        : value(valueBits), mask(maskBits)
    {
    }
    // Texture units: 0 none, 1 unit 0, 2 or more units 0 and 1. The reference is quantised to
    // fifteenths.
    cVYRDrawStateBits(bool colourWrite, bool depthWrite, bool depthTest, bool alphaTest,
                      bool blending, Sint32 textureUnits, bool faceCulling, Uint32 depthFunc,
                      Uint32 blendSource, Uint32 blendDestination, Uint32 alphaFunc,
                      Float32 alphaReference, Uint32 envMode0, Uint32 envMode1);

    // The state of textured geometry blended over what lies under it (source alpha over one
    // minus it), depth-tested with depth written, texture unit 0 modulated: the construction
    // scaffold, the burnt patch and the buried network tubes share it.
    static const cVYRDrawStateBits& BlendedTextured();

    // Fifteenths of the field's width; the low four bits of the rounded value.
    static Uint32 QuantiseAlphaReference(Float32 reference);

    Uint32 value = 0;
    Uint32 mask = 0xffffffff;
};
