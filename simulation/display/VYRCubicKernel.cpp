#include "simulation/display/VYRCubicKernel.h"

#include <cmath>

// Waits for gameui/: the picture window's resampling builds its filter banks from this weight.
double CubicKernelWeight(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return ((1.5 * t - 2.5) * t) * t + 1.0;
    if (t < 2.0)
        return ((2.5 - 0.5 * t) * t - 4.0) * t + 2.0;
    return 0.0;
}
