#pragma once

#include "util/PXTypes.h"

#include <vector>

// The parameters of a screen shake: curves are sampled over the duration.
struct cVYRScreenShakeParams
{
    Float32 duration = 0.0f;
    // Seconds; 0 stops the shake at once.
    Float32 fade = 0.0f;
    std::vector<Float32> amplitude;
    // Table steps per second.
    std::vector<Float32> frequency;
    // Horizontal amplitude divided by it, vertical multiplied by it.
    Float32 aspect = 1.0f;
    // 0 random table, 1 sine table.
    Uint32 pattern = 0;
};

// The shakes of one renderer: each a sampled amplitude and frequency over a pattern table of 64
// offsets, summed into a per-frame pixel offset of the whole image. Times are seconds on the
// caller's clock.
class cVYRScreenShakes
{
public:
    // 0, adding nothing, for a duration that is not finite and above 0 or an empty curve.
    Uint32 Add(const cVYRScreenShakeParams& params, const Float32 (*position)[2], Float32 now);
    // Amplitude [strength, 0], frequency [0, 60, 0], random pattern.
    Uint32 Start(Float32 strength, Float32 duration, Float32 now);
    void Stop(Uint32 identifier, Float32 now);
    // The offsets in pixels for the view focus (x, z), the world length of a pixel and the zoom.
    void Compute(Float32 now, Float32 focusX, Float32 focusZ, Float32 worldPerPixel, Sint32 zoom,
                 Sint32& x, Sint32& y);
    bool IsEmpty() const { return mShakes.empty(); }
    size_t GetCount() const { return mShakes.size(); }
    void Clear() { mShakes.clear(); }

    // The pattern tables, built once: 64 (x, y) offsets each.
    static const Float32 (&GetPattern(Uint32 pattern))[64][2];

private:
    struct sShake
    {
        cVYRScreenShakeParams params;
        Float32 start = 0.0f;
        Float32 phase = 0.0f;
        bool positioned = false;
        Float32 position[2] = {0, 0};
        Uint32 identifier = 0;
    };
    std::vector<sShake> mShakes;
    Uint32 mNextIdentifier = 1;
    Float32 mPrevious = 0.0f;
};
