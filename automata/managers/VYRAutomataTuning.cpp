/*
 * Reads the automata tuning values from a property set and answers the time-of-day factor from
 * them. Plain values, arrays and curves keep what they held when their property is missing, while
 * the zooms and bit lists go back to fixed defaults. TimeOfDayFactor evaluates the curve that Read
 * stored for a kind. The bit-list helpers counting from 1 also serve the automaton templates.
 */
#include "automata/managers/VYRAutomataTuning.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

#include <algorithm>

namespace
{

// Pairs of automaton kind and curve property. Kinds 6, 9 and 10 have no row because
// TimeOfDayFactor sends them to the curve of kind 4.
constexpr Uint32 kTuningCurveKinds[][2] = {
    {1, 0x4998c90c}, {2, 0x4998c90d}, {5, 0x4998c90e}, {4, 0x4998c90f},
    {3, 0x4998c911}, {7, 0x4998c910}, {8, 0x6a09f631}, {11, 0xec06e7cf},
};

cVYRPiecewiseLinearCurve TuningDefaultCurve()
{
    cVYRPiecewiseLinearCurve curve;
    curve.SetPoints({{0.0f, 0.5f}});
    return curve;
}

// A curve keeps its value unless the property gives at least one whole (x, y) pair.
void TuningReadCurve(const cIKWPropertyHolder* set, Uint32 id, cVYRPiecewiseLinearCurve& curve)
{
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(set, id, values) || values.size() < 2)
        return;
    // The division drops an unpaired last value: five numbers give two points.
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points(values.size() / 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {values[2 * i], values[2 * i + 1]};
    curve.SetPoints(points);
}

template <typename T, size_t N>
void TuningReadFirstUint32(const cIKWPropertyHolder* set, Uint32 id, T (&out)[N])
{
    std::vector<Uint32> values;
    if (!GetPropertyUint32Array(set, id, values))
        return;
    // Copies no more than both sides hold, so a list of just 90 turns the speed limits {100, 120}
    // into {90, 120}.
    std::copy_n(values.begin(), std::min(values.size(), N), out);
}

template <size_t N>
void TuningReadFirstFloats(const cIKWPropertyHolder* set, Uint32 id, Float32 (&out)[N])
{
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(set, id, values))
        return;
    std::copy_n(values.begin(), std::min(values.size(), N), out);
}

// The kind B list: n sets bit n modulo 32; an absent property matches every bit.
Uint32 TuningBitListFromZero(const cIKWPropertyHolder* set, Uint32 id)
{
    std::vector<Uint8> numbers;
    if (!GetPropertyUint8Array(set, id, numbers))
        return 0xffffffff;
    Uint32 mask = 0;
    for (Uint8 n : numbers)
        mask |= 1u << (n % 32);
    return mask;
}

} // namespace

Uint32 VYRBitListFromOne(const std::vector<Uint8>& numbers)
{
    Uint32 mask = 0;
    for (Uint8 n : numbers)
    {
        if (n == 0)
            return 0xffffffff;
        // {1, 3} gives 0x5 and 32 gives 0x80000000. The bound also keeps the shift below the
        // word's width, beyond which it would be undefined.
        if (n <= 32)
            mask |= 1u << (n - 1);
    }
    return mask;
}

Uint32 VYRBitListFromOne(const cIKWPropertyHolder* set, Uint32 id)
{
    std::vector<Uint8> numbers;
    if (!GetPropertyUint8Array(set, id, numbers))
        return 0xffffffff;
    return VYRBitListFromOne(numbers);
}

void sVYRAutomataTuning::Read(const cIKWPropertyHolder* set)
{
    GetPropertyUint32(set, 0x4998c89f, vehicleLimit);
    GetPropertyUint32(set, 0x6c200139, driveVehicleLimit);
    GetPropertyUint32(set, 0x4998c904, pedestrianLimit);
    GetPropertyUint32(set, 0x4998c90b, watercraftLimit);
    // Given counting from 1; every read starts again from the default.
    Uint8 zoom = 2;
    GetPropertyUint8(set, 0x4998c918, zoom);
    vehicleMinZoom = static_cast<Uint8>(zoom - 1);
    // Set again so that a missing pedestrian property does not pick up the vehicle zoom just read.
    zoom = 3;
    GetPropertyUint8(set, 0x4998c919, zoom);
    pedestrianMinZoom = static_cast<Uint8>(zoom - 1);
    GetPropertyFloat32(set, 0x4998c916, fadeSeconds);
    TuningReadFirstUint32(set, 0x4998c900, speedLimits);
    TuningReadFirstFloats(set, 0x6b42922c, speedFactors);
    GetPropertyBool(set, 0x4998c91c, timeOfDayOn);
    for (const auto& [kind, id] : kTuningCurveKinds)
    {
        // try_emplace keeps a curve from an earlier read, so the default goes in only when the
        // kind has no entry yet.
        const auto entry = timeOfDayCurves.try_emplace(kind, TuningDefaultCurve()).first;
        TuningReadCurve(set, id, entry->second);
    }
    GetPropertyUint8(set, 0xebfb4a0a, situationQuota);
    // The further curves, pairs and per-kind tables are the kinds' own to read.
    bitListA1 = VYRBitListFromOne(set, 0xa9af1e54);
    bitListA2 = VYRBitListFromOne(set, 0xa9af1e55);
    bitListB = TuningBitListFromZero(set, 0x4998c89d);
    GetPropertyBool(set, 0x49be9565, edgeDirectionFlag);
}

Float32 sVYRAutomataTuning::TimeOfDayFactor(Uint32 kind, Float32 hours) const
{
    if (kind == 6 || kind == 9 || kind == 10)
        kind = 4;
    const auto it = timeOfDayCurves.find(kind);
    return it == timeOfDayCurves.end() ? 1.0f : it->second.Evaluate(hours);
}
