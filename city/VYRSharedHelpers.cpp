/*
 * Resets each record by assigning a whole fresh value, leaving no old field.
 */
#include "city/VYRSharedHelpers.h"

void VYRInitPlacement(sVYRPlacement& placement)
{
    placement = sVYRPlacement{};
}

void InitScaleAndOffset(sVYRScaleAndOffset& record)
{
    record = sVYRScaleAndOffset{{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
}
