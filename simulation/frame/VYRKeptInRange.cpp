/*
 * Clamps a float and logs the first correction for each pair of caller and id, the pairs being
 * remembered until the program ends.
 */
#include "simulation/frame/VYRKeptInRange.h"

#include "framework/KWLog.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <utility>

Float32 VYRKeptInRange(Float32 value, Float32 low, Float32 high, Float32 fallback,
                       const char* caller, Uint32 id)
{
    const Float32 kept = std::isnan(value) ? fallback : std::clamp(value, low, high);
    // A NaN equals nothing, so it goes on to the log whatever the fallback is.
    if (kept == value)
        return kept;
    static std::mutex guard;
    static std::set<std::pair<std::string, Uint32>> said;
    const std::lock_guard<std::mutex> lock(guard);
    if (said.emplace(caller, id).second)
        KWLogError("Warning: %s : A value that is no number or lies beyond %g to %g is kept to "
                   "that range (%08x)\n",
                   caller, static_cast<double>(low), static_cast<double>(high), id);
    return kept;
}
