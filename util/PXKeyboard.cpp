/*
 * Hands the query to the platform layer and returns its answer unchanged.
 */
#include "util/PXKeyboard.h"

#include "platform/PXPlatformKeyboard.h"

bool PXIsKeyDown(Uint32 virtualKey)
{
    return PXPlatformIsKeyDown(virtualKey);
}
