/*
 * Turns the running shakes into one pixel offset per frame. Add puts a shake at the front of
 * mShakes, Compute drops the expired ones, advances the phase of the others and sums their table
 * offsets, and Stop shortens a shake by moving its start back. Compute measures its step from
 * mPrevious, the time of its last call with shakes running, so the times passed in must come from
 * one clock that does not run backwards.
 */
#include "render/renderer/cVYRScreenShakes.h"

#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kShakeTableSize = 64;
constexpr Uint32 kShakeRandomSeed = 88;
// One 64th of a full circle, so the sine table holds one period: entry 16 is about 10, entry 48
// about -10.
constexpr Float32 kShakeSineStep = 0.09817477f;
constexpr Float32 kShakeReach = 640.0f;

struct sShakeTables
{
    Float32 random[kShakeTableSize][2];
    Float32 sine[kShakeTableSize][2];

    sShakeTables()
    {
        // The fixed seed gives the same table in every run. Draws alternate x and y, so reordering
        // them changes the pattern.
        cPXRandom generator(kShakeRandomSeed);
        generator.Seed(kShakeRandomSeed);
        for (Uint32 i = 0; i < kShakeTableSize; ++i)
        {
            random[i][0] = static_cast<Float32>(generator.RangeDouble(-10.0, 10.0));
            random[i][1] = static_cast<Float32>(generator.RangeDouble(-10.0, 10.0));
            sine[i][0] = 0.0f;
            sine[i][1] = 10.0f * std::sin(static_cast<Float32>(i) * kShakeSineStep);
        }
    }
};

const sShakeTables& ShakeTables()
{
    static const sShakeTables tables;
    return tables;
}

// A curve of n samples read at u x (n - 1), linearly.
Float32 ShakeSample(const std::vector<Float32>& curve, Float32 u)
{
    // A lone sample has no neighbour to blend with, and size() - 2 below would wrap. The curve
    // must not be empty, which Add ensures.
    if (curve.size() == 1)
        return curve[0];
    const Float32 at = std::clamp(u, 0.0f, 1.0f) * static_cast<Float32>(curve.size() - 1);
    const size_t i = std::min(static_cast<size_t>(at), curve.size() - 2);
    const Float32 f = at - static_cast<Float32>(i);
    return curve[i] + (curve[i + 1] - curve[i]) * f;
}

// Rounded and held to the int range.
Sint32 ShakeToPixels(Float64 value)
{
    if (std::isnan(value))
        return 0;
    const Float64 limit = static_cast<Float64>(std::numeric_limits<Sint32>::max());
    return static_cast<Sint32>(std::clamp(std::round(value), -limit - 1.0, limit));
}

} // namespace

const Float32 (&cVYRScreenShakes::GetPattern(Uint32 pattern))[64][2]
{
    return pattern == 1 ? ShakeTables().sine : ShakeTables().random;
}

Uint32 cVYRScreenShakes::Add(const cVYRScreenShakeParams& params, const Float32 (*position)[2],
                             Float32 now)
{
    // Ages are divided by the duration and the curves read at their ends.
    if (!(std::isfinite(params.duration) && params.duration > 0.0f) || params.amplitude.empty() ||
        params.frequency.empty())
        return 0;
    // Compute leaves mPrevious alone while the list is empty, so the idle time is cut off here.
    if (mShakes.empty())
        mPrevious = now;
    sShake shake;
    shake.params = params;
    shake.start = now;
    shake.positioned = position != nullptr;
    if (position)
    {
        shake.position[0] = (*position)[0];
        shake.position[1] = (*position)[1];
    }
    shake.identifier = mNextIdentifier++;
    // 0 is the failure result of Add, so the counter skips it when it wraps.
    if (mNextIdentifier == 0)
        mNextIdentifier = 1;
    mShakes.insert(mShakes.begin(), shake);
    return shake.identifier;
}

Uint32 cVYRScreenShakes::Start(Float32 strength, Float32 duration, Float32 now)
{
    cVYRScreenShakeParams params;
    params.duration = duration;
    params.amplitude = {strength, 0.0f};
    params.frequency = {0.0f, 60.0f, 0.0f};
    return Add(params, nullptr, now);
}

void cVYRScreenShakes::Stop(Uint32 identifier, Float32 now)
{
    const auto at =
        std::find_if(mShakes.begin(), mShakes.end(),
                     [identifier](const sShake& s) { return s.identifier == identifier; });
    if (at == mShakes.end())
        return;
    // With a fade, the start moves back until only the fade remains: duration 10, fade 2, started
    // at 0 and stopped at 3 gives a start of -5, so the shake ends at 5. The minimum keeps a late
    // stop from lengthening it.
    if (at->params.fade == 0.0f)
        mShakes.erase(at);
    else
        at->start = std::min(at->start, now + at->params.fade - at->params.duration);
}

void cVYRScreenShakes::Compute(Float32 now, Float32 focusX, Float32 focusZ, Float32 worldPerPixel,
                               Sint32 zoom, Sint32& x, Sint32& y)
{
    x = 0;
    y = 0;
    if (mShakes.empty())
        return;
    const Float32 dt = now - mPrevious;
    mPrevious = now;
    const Float32 reach = kShakeReach * worldPerPixel;
    Float64 sumX = 0.0;
    Float64 sumY = 0.0;
    for (auto it = mShakes.begin(); it != mShakes.end();)
    {
        sShake& shake = *it;
        const Float32 age = now - shake.start;
        if (age > shake.params.duration)
        {
            it = mShakes.erase(it);
            continue;
        }
        ++it;
        const Float32 u = age / shake.params.duration;
        const Float32 a = ShakeSample(shake.params.amplitude, u);
        const Float32 f = ShakeSample(shake.params.frequency, u);
        Float32 w = 1.0f;
        if (shake.positioned)
        {
            const Float32 dx = shake.position[0] - focusX;
            const Float32 dz = shake.position[1] - focusZ;
            // The weight falls with the squared distance: 0.75 at half the reach, 0 at the reach.
            // Beyond that the shake is skipped and its phase stands still.
            w = reach > 0.0f ? 1.0f - (dx * dx + dz * dz) / (reach * reach) : -1.0f;
            if (w < 0.0f)
                continue;
        }
        // A shake added since the last frame advances by its own age only, not by the whole frame.
        shake.phase += f * std::min(age, dt);
        const Float32 turns = shake.phase / static_cast<Float32>(kShakeTableSize);
        Float32 t = turns - std::floor(turns);
        if (!std::isfinite(t))
            t = 0.0f;
        const Float32 at = t * static_cast<Float32>(kShakeTableSize - 1);
        // Held at 62 so that i + 1 stays in the table. A phase of 80 is 1.25 turns, so at is
        // 15.75, blending entries 15 and 16.
        const Uint32 i = std::min(static_cast<Uint32>(at), kShakeTableSize - 2);
        const Float32 fraction = at - static_cast<Float32>(i);
        const Float32(&table)[64][2] = GetPattern(shake.params.pattern);
        const Float32 tx = table[i][0] + (table[i + 1][0] - table[i][0]) * fraction;
        const Float32 ty = table[i][1] + (table[i + 1][1] - table[i][1]) * fraction;
        const Float32 aspect = shake.params.aspect;
        sumX += static_cast<Float64>(tx) * a * w / aspect;
        sumY += static_cast<Float64>(ty) * a * w * aspect;
    }
    // Zoom 2 scales by 0.36; zoom 4 and above use the full offset.
    const Float64 scale = zoom < 4 ? std::pow(0.6, 4 - zoom) : 1.0;
    x = ShakeToPixels(sumX * scale);
    y = ShakeToPixels(sumY * scale);
}
