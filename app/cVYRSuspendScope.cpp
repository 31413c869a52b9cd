/*
 * Suspends and resumes the flagged services through one method, Apply, which looks each service up
 * anew on every call. The constructor with flags applies the suspension and the destructor lifts
 * it; a default-built object leaves both calls to its owner.
 */
#include "app/cVYRSuspendScope.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/cIVYRAnimationTickManager.h"
#include "framework/KWSystemServices.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"

cVYRSuspendScope::cVYRSuspendScope(bool graphics, bool animation, bool simulation, bool view)
    : mbGraphics(graphics), mbAnimation(animation), mbSimulation(simulation), mbView(view),
      mbScoped(true)
{
    Apply(true);
}

cVYRSuspendScope::~cVYRSuspendScope()
{
    // Only the constructor with flags sets mbScoped, so a default-built object ends without
    // resuming anything.
    if (mbScoped)
        Apply(false);
}

// The public flags are read at each call. They must be the same when resuming as when suspending,
// or the paired calls, such as EnterModal and LeaveModal, no longer match.
void cVYRSuspendScope::Apply(bool suspend)
{
    // The graphics system draws no frames while a modal operation runs.
    if (mbGraphics)
        if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        {
            if (suspend)
                system->EnterModal();
            else
                system->LeaveModal();
        }
    if (mbAnimation)
    {
        cKWRefPtr<cIVYRAnimationTickManager> ticks;
        if (KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID,
                               ticks))
            ticks->SetPaused(suspend);
    }
    if (mbSimulation)
    {
        cKWRefPtr<cIVYRSimulator> simulator;
        if (KWGetSystemService(kVYRSimulatorSysServiceId, kVYRSimulatorIID, simulator))
        {
            if (suspend)
                simulator->Pause();
            else
                simulator->Unpause();
        }
    }
    if (mb24HourClock)
    {
        cKWRefPtr<cIVYR24HourClock> clock;
        if (KWGetSystemService(kVYR24HourClockSysServiceId, kVYR24HourClockIID, clock))
            clock->SetPausedB(suspend);
    }
    // The city view's frame steps (camera, scrolling, animation ticks) hold while suspended.
    if (mbView)
        if (cVYRView3DWin* view = cVYRView3DWin::GetCurrent())
            view->SetSuspended(suspend);
}
