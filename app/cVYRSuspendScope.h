#pragma once

#include "util/PXTypes.h"

// Stops what its flags name for the length of a long operation (a save, a dialog): the
// graphics, the animation ticks, the simulation, the city view and the 24-hour clock. It resumes exactly what its
// flags name, also a service that was missing when it began; a missing one is skipped.
class cVYRSuspendScope
{
public:
    cVYRSuspendScope(bool graphics, bool animation, bool simulation, bool view);
    // All flags clear and nothing applied; what the caller then applies stays until it resumes.
    cVYRSuspendScope() = default;
    ~cVYRSuspendScope();
    cVYRSuspendScope(const cVYRSuspendScope&) = delete;
    cVYRSuspendScope& operator=(const cVYRSuspendScope&) = delete;

    // True suspends, false resumes. A caller that sets the flags and applies true alone leaves
    // the services suspended.
    void Apply(bool suspend);

    Uint8 mbGraphics = 0;
    Uint8 mbAnimation = 0;
    Uint8 mbSimulation = 0;
    Uint8 mbView = 0;
    // Counts as one more of the clock's pauses, so the clock's other pauses stay as they are.
    Uint8 mb24HourClock = 0;

private:
    bool mbScoped = false;
};
