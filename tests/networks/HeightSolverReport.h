#pragma once

// What a height solver reports, for tests that compare two solves.

#include "networks/placement/cVYRNetworkHeightSolver.h"

#include <bit>
#include <utility>
#include <vector>

// The heights in the order the solver reports them.
inline std::vector<std::pair<Uint32, Float32>> HeightSolverReported(cVYRNetworkHeightSolver& from)
{
    std::vector<std::pair<Uint32, Float32>> out;
    Uint32 id = 0;
    Float32 height = 0.0f;
    from.FirstHeight();
    while (from.NextHeight(id, height))
        out.emplace_back(id, height);
    return out;
}

// The heights as their bits, so that a zero's sign counts.
inline std::vector<std::pair<Uint32, Uint32>>
HeightSolverBits(const std::vector<std::pair<Uint32, Float32>>& heights)
{
    std::vector<std::pair<Uint32, Uint32>> out;
    for (const auto& [id, height] : heights)
        out.emplace_back(id, std::bit_cast<Uint32>(height));
    return out;
}
