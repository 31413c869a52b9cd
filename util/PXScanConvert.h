#pragma once

#include "util/PXTypes.h"

#include <vector>

// One row of a scan-converted polygon: the columns x0 to x1 - 1 of row y are inside.
struct KWCoverageSpan
{
    Sint32 y = 0;
    Sint16 x0 = 0;
    Sint16 x1 = 0;
};

// Scan-converts a convex polygon given as count (x, y) pairs into one span per row, in increasing
// y, in the vertices' own unit. Vertices are sampled at (x - 0.5, y - 0.5). The vertices must run
// counter-clockwise on a screen whose y grows downwards: the chain in vertex order from the top
// vertex gives x0, the chain against it x1. Fewer than 3 vertices give no spans.
void PXScanConvertPolygon(std::vector<KWCoverageSpan>& spans, const float* vertices, int count);
