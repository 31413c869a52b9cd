/*
 * Sends a cell rectangle to an effect as the raw bits of four floats, copied with memcpy because
 * SetParameter takes 32-bit words; a null effect gives false.
 */
#include "effects/VYREffectCellRect.h"

#include "effects/cIVYREffectInstance.h"
#include "util/KWRect.h"

#include <cstring>

bool VYRSetEffectCellRect(cIVYREffectInstance* effect, const KWRect& cells)
{
    if (!effect)
        return false;
    const Float32 corners[4] = {static_cast<Float32>(cells.left), static_cast<Float32>(cells.top),
                                static_cast<Float32>(cells.right),
                                static_cast<Float32>(cells.bottom)};
    Uint32 words[4];
    std::memcpy(words, corners, sizeof(words));
    return effect->SetParameter(kVYREffectParameterCellRect, words, 4);
}
