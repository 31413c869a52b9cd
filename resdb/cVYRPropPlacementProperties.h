#pragma once

#include "resdb/cKWPersistResourceBase.h"

#include <array>

constexpr Uint32 kVYRPropPlacementPropertiesType = 0xa83479d3;
constexpr Uint32 kVYRPropPlacementPropertiesFactoryCID = 0xa83479ea;

// How a prop is placed: a fixed record of bytes, points, values and a data block, whose
// meaning lies with the code that loads it.
class cVYRPropPlacementProperties final : public cKWPersistResourceBase
{
public:
    static constexpr Uint32 kBlockSize = 80;

    cVYRPropPlacementProperties() = default;

    Uint8 byte0 = 0;
    Uint8 byte1 = 0;
    std::array<Uint8, 4> bytes{};
    std::array<std::array<Float32, 3>, 4> points{};
    std::array<Float32, 4> values{};
    std::array<Uint8, kBlockSize> block{};

private:
    ~cVYRPropPlacementProperties() override = default;
};
