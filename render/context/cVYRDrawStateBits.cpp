/*
 * Packs render settings into one 32-bit value word, with a mask telling which bits matter. The
 * constructor sets the flag bits directly and passes each multi-bit field through one helper,
 * which either stores it or drops it from the mask. Alpha references are first reduced to four
 * bits.
 */
#include "render/context/cVYRDrawStateBits.h"

#include <cmath>

namespace
{

// An uncared-for field is cleared in both words. Other values are cut to the field's width: depth
// function 3 is stored as 0x180.
void DrawBitsStoreField(cVYRDrawStateBits& bits, Uint32 field, Uint32 shift, Uint32 fieldMask)
{
    if (field == cVYRDrawStateBits::kDontCare)
    {
        bits.value &= ~fieldMask;
        bits.mask &= ~fieldMask;
        return;
    }
    bits.value = (bits.value & ~fieldMask) | ((field << shift) & fieldMask);
}

} // namespace

// Rounds halves away from zero, so 0.5 gives 7.5 and then 8. Results past 15 wrap: 16 becomes 0.
// The constructor catches kDontCareReference beforehand, as -1 would come out as 1 here.
Uint32 cVYRDrawStateBits::QuantiseAlphaReference(Float32 reference)
{
    const Float32 scaled = reference * 15.0f;
    // A NaN or far-off reference must not reach the integer conversion.
    if (!(scaled > -1.0e6f && scaled < 1.0e6f))
        return 0;
    return static_cast<Uint32>(static_cast<Sint32>(std::lround(scaled))) & 0xf;
}

cVYRDrawStateBits::cVYRDrawStateBits(bool colourWrite, bool depthWrite, bool depthTest,
                                     bool alphaTest, bool blending, Sint32 textureUnits,
                                     bool faceCulling, Uint32 depthFunc, Uint32 blendSource,
                                     Uint32 blendDestination, Uint32 alphaFunc,
                                     Float32 alphaReference, Uint32 envMode0, Uint32 envMode1)
{
    if (colourWrite)
        value |= kColourWrite;
    if (depthWrite)
        value |= kDepthWrite;
    if (depthTest)
        value |= kDepthTest;
    if (alphaTest)
        value |= kAlphaTest;
    if (blending)
        value |= kBlending;
    if (textureUnits == 1)
        value |= kTexture0;
    else if (textureUnits >= 2)
        value |= kTexture0 | kTexture1;
    if (faceCulling)
        value |= kFaceCulling;
    DrawBitsStoreField(*this, depthFunc, kDepthFuncShift, kDepthFuncMask);
    DrawBitsStoreField(*this, blendSource, kBlendSourceShift, kBlendSourceMask);
    DrawBitsStoreField(*this, blendDestination, kBlendDestinationShift, kBlendDestinationMask);
    DrawBitsStoreField(*this, alphaFunc, kAlphaFuncShift, kAlphaFuncMask);
    DrawBitsStoreField(
        *this,
        alphaReference == kDontCareReference ? kDontCare : QuantiseAlphaReference(alphaReference),
        kAlphaReferenceShift, kAlphaReferenceMask);
    DrawBitsStoreField(*this, envMode0, kEnvMode0Shift, kEnvMode0Mask);
    DrawBitsStoreField(*this, envMode1, kEnvMode1Shift, kEnvMode1Mask);
}

const cVYRDrawStateBits& cVYRDrawStateBits::BlendedTextured()
{
    // Built on the first call and shared afterwards. The value is 0x020A81B7 and the mask
    // 0x1E1FE3FF, which leaves out the alpha function, the alpha reference and unit 1's mode.
    static const cVYRDrawStateBits state{
        true, true,     true, false, true, 1, false, 3, 4, 5, kDontCare, kDontCareReference,
        1,    kDontCare};
    return state;
}
