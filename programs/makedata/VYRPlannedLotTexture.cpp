#include "programs/makedata/VYRPlannedLotTexture.h"

#include <algorithm>

namespace
{

// Inside a lot the ground is seen through the zone's colour; its edges are drawn dark, so that
// they show between two lots of one colour. The windows draw a picture's pixel of half alpha or
// less as a hole, so the inside is more than half opaque and shows in the lot editor's list.
constexpr Uint32 kInside = 0xa0ffffff;
constexpr Uint32 kLine = 0xff303030;

} // namespace

std::vector<Uint32> VYRLotPiecePixels(Uint32 side, const std::array<eVYRLotSide, 4>& sides)
{
    const Uint32 edge = std::max<Uint32>(1, side / 16);
    const Uint32 front = std::max<Uint32>(2, side / 8);
    const auto width = [&](eVYRLotSide kind) {
        return kind == eVYRLotSide::kFront ? front : kind == eVYRLotSide::kEdge ? edge : 0;
    };
    std::vector<Uint32> pixels(static_cast<size_t>(side) * side, kInside);
    for (Uint32 y = 0; y < side; ++y)
        for (Uint32 x = 0; x < side; ++x)
        {
            // The distance of the pixel from each side, in the sides' order.
            const Uint32 away[4] = {y, side - 1 - x, side - 1 - y, x};
            for (Uint32 k = 0; k < 4; ++k)
                if (away[k] < width(sides[k]))
                    pixels[static_cast<size_t>(y) * side + x] = kLine;
        }
    return pixels;
}

bool VYRReadLotSides(const std::string& digits, std::array<eVYRLotSide, 4>& sides)
{
    if (digits.size() != 4)
        return false;
    for (size_t k = 0; k < 4; ++k)
    {
        if (digits[k] < '0' || digits[k] > '2')
            return false;
        sides[k] = static_cast<eVYRLotSide>(digits[k] - '0');
    }
    return true;
}
