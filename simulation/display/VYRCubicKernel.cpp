/*
 * Evaluates a piecewise cubic weight and fills a range of floats with samples of a given kernel,
 * rescaled so that they add up to the total the caller wants.
 */
#include "simulation/display/VYRCubicKernel.h"

#include <cmath>

double CubicKernelWeight(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return ((1.5 * t - 2.5) * t) * t + 1.0;
    if (t < 2.0)
        return ((2.5 - 0.5 * t) * t - 4.0) * t + 2.0;
    return 0.0;
}

void VYRSampleKernelWeights(double start, double step, float* first, float* end,
                            double (*kernel)(double), double targetSum)
{
    if (!kernel || first >= end)
        return;
    double sum = 0.0;
    double x = start;
    for (float* weight = first; weight != end; ++weight, x += step)
    {
        *weight = static_cast<float>(kernel(x));
        // The sum takes each weight after it is narrowed to float, so the factor fits the values
        // stored.
        sum += *weight;
    }
    if (sum == 0.0)
        return;
    const double factor = targetSum / sum;
    for (float* weight = first; weight != end; ++weight)
        *weight = static_cast<float>(*weight * factor);
}
