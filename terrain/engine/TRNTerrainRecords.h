#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIKWDBSegment;

// The altitudes along one edge of a tile (0 the column x = 0, 1 the row z = 0, 2 the column
// x = cellsX, 3 the row z = cellsZ), as the terrain saves them for its neighbours.
bool TRNWriteEdgeRecord(cIKWDBSegment* segment, Uint32 edge, const std::vector<Float32>& altitudes);
// False, leaving out as it was, for a missing record, another version or a count that is not
// expectedCount (the vertices along that edge of the reading tile).
bool TRNReadEdgeRecord(cIKWDBSegment* segment, Uint32 edge, Uint32 expectedCount,
                       std::vector<Float32>& out);
