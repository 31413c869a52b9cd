#pragma once

#include "util/PXTypes.h"

class cIKWMessageTarget;

// The animation tick manager's band of the priority, for targets outside the application shell.
// Both answer false when there is no tick manager.
bool VYRAddAnimationTickTarget(cIKWMessageTarget* target, Uint32 priority);
bool VYRRemoveAnimationTickTarget(cIKWMessageTarget* target, Uint32 priority);
