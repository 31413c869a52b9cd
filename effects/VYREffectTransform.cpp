/*
 * Chains a local placement inside its parent's, keeping the serial already in out whichever case
 * applies.
 */
#include "effects/cIVYREffectInstance.h"

void VYRCombineEffectTransforms(const cVYREffectTransform& parent, const cVYREffectTransform& local,
                                cVYREffectTransform& out)
{
    const Uint8 serial = out.serial;
    if (local.kind == 0)
        out = parent;
    else if (parent.kind == 0)
        out = local;
    else
    {
        // Built apart from out, so a caller may pass parent or local as out as well.
        cVYREffectTransform combined;
        for (int i = 0; i < 3; ++i)
        {
            Float32 moved = 0.0f;
            for (int j = 0; j < 3; ++j)
            {
                Float32 sum = 0.0f;
                for (int k = 0; k < 3; ++k)
                    sum += parent.rotation[i][k] * local.rotation[k][j];
                combined.rotation[i][j] = sum;
                moved += parent.rotation[i][j] * local.translation[j];
            }
            // With no rotation, a parent at x 10 with scale 2 puts a local x of 3 at 16.
            combined.translation[i] = parent.translation[i] + parent.scale * moved;
        }
        combined.scale = parent.scale * local.scale;
        combined.kind = static_cast<Uint8>(parent.kind | local.kind);
        out = combined;
    }
    out.serial = serial;
}
