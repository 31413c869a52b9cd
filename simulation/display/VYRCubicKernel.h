#pragma once

// The weight of a source sample at the signed distance x, in kernel units, from the point being
// reconstructed: the Catmull-Rom cubic, 1 at 0, 0 at every other integer and from 2 on. The
// caller scales each filter phase to its own total. NaN and infinities weigh 0.
double CubicKernelWeight(double x);

// Fills [first, end) with kernel(start), kernel(start + step), ..., the position accumulated by
// adding the step, then scales them to sum to targetSum. A range whose samples sum to 0 is left
// unscaled, since no factor can give it the target.
void VYRSampleKernelWeights(double start, double step, float* first, float* end,
                            double (*kernel)(double), double targetSum);
