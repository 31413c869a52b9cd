/*
 * Copies placements in both directions through one template, which relies on both records naming
 * rotation, translation and scale alike; flags and change counters are named differently, so each
 * direction handles its own.
 */
#include "render/VYRDrawableTransform.h"

#include "render/models/cIVYRModelDrawable.h"
#include "resdb/cVYROccupantTransform.h"

#include <algorithm>

namespace
{

template <typename tFrom, typename tTo>
void DrawableCopyParts(const tFrom& from, tTo& to)
{
    std::copy(&from.rotation[0][0], &from.rotation[0][0] + 9, &to.rotation[0][0]);
    std::copy(from.translation, from.translation + 3, to.translation);
    to.scale = from.scale;
}

} // namespace

// The two records share their flag bits: 1 translation, 2 scale, 4 rotation.
static_assert(cVYRModelTransform::kTranslationSet == cVYROccupantTransform::kTranslated &&
              cVYRModelTransform::kScaleSet == cVYROccupantTransform::kScaled &&
              cVYRModelTransform::kRotationSet == cVYROccupantTransform::kRotated);

void VYRCopyTransformToDrawable(const cVYROccupantTransform& from, cVYRModelTransform& to)
{
    DrawableCopyParts(from, to);
    // The flags go across whole, replacing the old ones: 5, translation plus rotation, reads the
    // same on both sides as long as the asserts above hold.
    to.kind = from.flags;
    ++to.serial;
}

void VYRCopyTransformFromDrawable(const cVYRModelTransform& from, cVYROccupantTransform& to)
{
    DrawableCopyParts(from, to);
    to.flags = from.kind;
    ++to.changeCounter;
}
