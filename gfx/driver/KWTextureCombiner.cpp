/*
 * Unpacks a combiner description into single driver calls: first the unit and its combine mode,
 * then function, scale and three arguments for colour, and the same for alpha. Values other than
 * the operands are passed on unchecked.
 */
#include "gfx/driver/KWTextureCombiner.h"

#include "gfx/driver/cIKWGDriver.h"

void KWSetTextureCombiner(cIKWGDriver& driver, const GDriverCombinerDesc* desc, Uint32 unit)
{
    if (!desc)
        return;
    // An argument's high nibble picks the operand, the low one the source.
    static constexpr Uint32 kColorOperand[4] = {
        kKWGDriverBlend_SrcColor, kKWGDriverBlend_OneMinusSrcColor, kKWGDriverBlend_SrcAlpha,
        kKWGDriverBlend_OneMinusSrcAlpha};
    // Alpha has no colour operands, so codes 0 and 1 give the same operands as 2 and 3.
    static constexpr Uint32 kAlphaOperand[4] = {
        kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha, kKWGDriverBlend_SrcAlpha,
        kKWGDriverBlend_OneMinusSrcAlpha};
    // The calls below name no unit and act on the selected one, so this comes first; unit must be
    // below the mode's unit count.
    driver.ActiveTexture(unit);
    driver.TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Combine);
    driver.SetCombineMode(kKWGDriverCombine_Color, desc->colorFunction);
    driver.SetCombineScale(kKWGDriverCombine_Color, desc->colorScale);
    for (Uint32 i = 0; i < 3; ++i)
    {
        // Argument 0x21, for example, gives operand 2, the source alpha, and source 1, the
        // previous stage.
        driver.SetCombineOperand(i, kColorOperand[(desc->colorArgs[i] >> 4) & 3]);
        driver.SetCombineSource(i, desc->colorArgs[i] & 0x0f);
    }
    driver.SetCombineMode(kKWGDriverCombine_Alpha, desc->alphaFunction);
    driver.SetCombineScale(kKWGDriverCombine_Alpha, desc->alphaScale);
    for (Uint32 i = 0; i < 3; ++i)
    {
        driver.SetCombineOperand(kKWGDriverCombineAlphaArg0 + i,
                                 kAlphaOperand[(desc->alphaArgs[i] >> 4) & 3]);
        driver.SetCombineSource(kKWGDriverCombineAlphaArg0 + i, desc->alphaArgs[i] & 0x0f);
    }
}
