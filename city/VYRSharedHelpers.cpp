#include "city/VYRSharedHelpers.h"

void VYRInitPlacement(sVYRPlacement& placement)
{
    placement = sVYRPlacement{};
}
