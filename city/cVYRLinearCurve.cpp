/*
 * Builds a piecewise linear function from points or from an exemplar property and evaluates it by
 * binary search. Each segment carries its start point and slope, so evaluation needs just one of
 * them. The search relies on points given in rising order of x; nothing here sorts them.
 */
#include "city/cVYRLinearCurve.h"

#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

#include <cmath>
#include <limits>

namespace
{

// Stands in as the x before the first point, which gets slope 0.
constexpr Float32 kLowestX = std::numeric_limits<Float32>::lowest();
constexpr Float64 kFlatRise = 1e-10;

} // namespace

// Steps are allowed. From (0, 2), (10, 2), (10, 5), (20, 5) the third point is dropped, but the
// fourth starts from it, so x = 10 already gives 5.
bool cVYRPiecewiseLinearCurve::SetPoints(const std::vector<cPoint>& points)
{
    mSegments.clear();
    mSegments.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto [x, y] = points[i];
        const Float32 px = i == 0 ? kLowestX : points[i - 1].first;
        const Float32 py = i == 0 ? y : points[i - 1].second;
        const Float32 dy = y - py;
        const Float32 run = x - px;
        if (std::fabs(dy) < kFlatRise)
            mSegments.push_back({x, y, px, py, 0});
        else if (dy * kFlatRise < run)
            mSegments.push_back({x, y, px, py, dy / run});
    }
    return !points.empty();
}

bool cVYRPiecewiseLinearCurve::SetFromProperty(const cIKWProperty* property)
{
    if (!property)
        return false;
    const cKWVariant* value = property->GetPropertyValue();
    if (!value)
        return false;
    const Uint32 count = value->GetCount();
    if (count > 0 && value->GetType() != (cKWVariant::kTypeArray | cKWVariant::kTypeFloat32))
        return false;
    const Float32* data = value->GetFloat32Array();
    std::vector<cPoint> points(count / 2);
    // An odd value at the end is ignored: 5 floats make 2 points.
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {data[2 * i], data[2 * i + 1]};
    return SetPoints(points);
}

bool cVYRPiecewiseLinearCurve::LoadFromExemplar(const cKWPersistResourceKey& key, Uint32 propertyId)
{
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!manager || !manager->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return false;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    const cIKWProperty* property = set ? set->GetProperty(propertyId) : nullptr;
    return property && SetFromProperty(property);
}

Float32 cVYRPiecewiseLinearCurve::Evaluate(Float32 x) const
{
    const Sint32 n = static_cast<Sint32>(mSegments.size());
    if (n == 0)
        return 0;
    const sSegment* s = mSegments.data();
    Sint32 lo = 0;
    Sint32 hi = n - 1;
    // Finds the first segment whose end lies beyond x, or the last one.
    while (hi > lo)
    {
        const Sint32 mid = (lo + hi) / 2;
        if (x < s[mid].x)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo <= 0)
        return s[0].y;
    if (lo >= n - 1 && x >= s[n - 1].x)
        return s[n - 1].y;
    // With (0, 0) and (10, 20), x = 5 gives 0 + 5 * 2 = 10.
    return s[lo].previousY + (x - s[lo].previousX) * s[lo].slope;
}

bool cVYRPiecewiseLinearCurve::GetLastX(Float32& out) const
{
    if (mSegments.empty())
        return false;
    out = mSegments.back().x;
    return true;
}

// Returns only the accepted points, so a curve rebuilt from them can lose a step.
void cVYRPiecewiseLinearCurve::GetPoints(std::vector<cPoint>& out) const
{
    out.resize(mSegments.size());
    for (size_t i = 0; i < mSegments.size(); ++i)
        out[i] = {mSegments[i].x, mSegments[i].y};
}
