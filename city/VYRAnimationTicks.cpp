/*
 * Passes requests to add or remove a tick target to the animation tick manager, which is looked up
 * as a system service on each call instead of being kept.
 */
#include "city/VYRAnimationTicks.h"

#include "app/cIVYRAnimationTickManager.h"
#include "framework/KWSystemServices.h"

namespace
{

cKWRefPtr<cIVYRAnimationTickManager> _AnimationTickManager()
{
    cKWRefPtr<cIVYRAnimationTickManager> manager;
    KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID, manager);
    return manager;
}

} // namespace

bool VYRAddAnimationTickTarget(cIKWMessageTarget* target, Uint32 priority)
{
    cKWRefPtr<cIVYRAnimationTickManager> manager = _AnimationTickManager();
    // False can also mean that the manager itself turned the target down.
    return manager && manager->AddTickTarget(target, priority);
}

bool VYRRemoveAnimationTickTarget(cIKWMessageTarget* target, Uint32 priority)
{
    cKWRefPtr<cIVYRAnimationTickManager> manager = _AnimationTickManager();
    return manager && manager->RemoveTickTarget(target, priority);
}
