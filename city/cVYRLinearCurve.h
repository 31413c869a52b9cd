#pragma once

#include "util/PXTypes.h"

#include <utility>
#include <vector>

class cIKWProperty;
class cKWPersistResourceKey;

// A function of one variable given by (x, y) points: linear between them, constant beyond the
// first and the last. Tuning values are stored in exemplars as Float32 arrays of consecutive
// (x, y) pairs and loaded into curves.
class cVYRPiecewiseLinearCurve
{
public:
    using cPoint = std::pair<Float32, Float32>;

    // One accepted point with the input point before it and the slope from there.
    struct sSegment
    {
        Float32 x;
        Float32 y;
        Float32 previousX;
        Float32 previousY;
        Float32 slope;
    };

    // Rebuilds the curve; a point that rises without a positive run is dropped, yet stays the
    // previous point of the next one. True when the array is not empty.
    bool SetPoints(const std::vector<cPoint>& points);
    // The property's Float32 array as consecutive pairs; false for null or another type.
    bool SetFromProperty(const cIKWProperty* property);
    // The property of the exemplar with that key; false when either is missing.
    bool LoadFromExemplar(const cKWPersistResourceKey& key, Uint32 propertyId);

    // An empty curve answers 0.
    Float32 Evaluate(Float32 x) const;
    bool GetLastX(Float32& out) const;
    void GetPoints(std::vector<cPoint>& out) const;
    const std::vector<sSegment>& GetSegments() const { return mSegments; }

private:
    std::vector<sSegment> mSegments;
};
