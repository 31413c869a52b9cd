/*
 * Finds the sea, marks the cells near it and computes how moist each weather cell is.
 * FindSeaRectangles covers low ground with rectangles and ComputeMaritimeMap widens them, so they
 * run in that order. ComputeMoisture takes the base humidity, which has to be filled before, adds
 * the month's humidity shaped by hollows, slopes and wind, and blurs the sum. It works on scratch
 * grids, so the moisture map changes only in the cells asked for, and a message is posted at the
 * end.
 */
#include "simulation/weather/cVYRWeatherSimulator.h"

#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// An index past either end of [low, high] reflected back into it.
Sint32 MoistureMirror(Sint32 i, Sint32 low, Sint32 high)
{
    // The edge cell is not repeated: in 0 to 9, -2 becomes 2 and 10 becomes 8. The final clamp
    // serves ranges too narrow to reflect into, such as a single cell.
    if (i < low)
        i = low + (low - i);
    if (i > high)
        i = high - (i - high);
    return std::clamp(i, low, high);
}

// Half-open: x1 and z1 lie one past the last cell, so MoistureMirror, whose high end is inclusive,
// is given x1 - 1.
struct sMoistureRange
{
    Sint32 x0;
    Sint32 z0;
    Sint32 x1;
    Sint32 z1;
};

sMoistureRange MoistureWiden(const sMoistureRange& r, Sint32 by, Sint32 width, Sint32 depth)
{
    return {std::max(0, r.x0 - by), std::max(0, r.z0 - by), std::min(width, r.x1 + by),
            std::min(depth, r.z1 + by)};
}

} // namespace

// Samples a single point, the cell's low corner. It uses mpTerrain unchecked, so the caller must
// have tested it.
bool cVYRWeatherSimulator::_IsLow(Sint32 x, Sint32 z) const
{
    return mpTerrain->GetAltitude(static_cast<Float32>(x) * kCellSize,
                                  static_cast<Float32>(z) * kCellSize) <= mpTerrain->GetSeaLevel();
}

// A greedy cover of low cells by rectangles at least 3 on the short side and 5 on the long. A
// rectangle that is found marks its cells, so no two overlap; one that is too small marks nothing
// and leaves its cells to later starts.
void cVYRWeatherSimulator::FindSeaRectangles()
{
    constexpr Sint32 kShortSide = 3;
    constexpr Sint32 kLongSide = 5;
    sState& s = mState;
    s.seaRects.clear();
    if (!mpTerrain)
        return;
    const Sint32 w = s.width;
    const Sint32 h = s.depth;
    // Marks for the whole grid, whatever its size.
    std::vector<Uint8> marks(
        static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h)), 0);
    std::vector<Uint8> low(marks.size(), 0);
    const auto at = [h](Sint32 x, Sint32 z) { return static_cast<size_t>(x) * h + z; };
    for (Sint32 x = 0; x < w; ++x)
        for (Sint32 z = 0; z < h; ++z)
            low[at(x, z)] = _IsLow(x, z) ? 1 : 0;
    const auto free = [&](Sint32 x, Sint32 z) { return low[at(x, z)] && !marks[at(x, z)]; };
    std::vector<sSeaRect> found;
    for (Sint32 z = 0; z <= h - kShortSide; ++z)
        for (Sint32 x = 0; x <= w - kShortSide; ++x)
        {
            if (!free(x, z))
                continue;
            Sint32 xs = x;
            Sint32 xe = x;
            while (xe < w && free(xe, z))
                ++xe;
            if (xe - xs < kShortSide)
                continue;
            Sint32 zEnd = z + 1;
            for (; zEnd < h; ++zEnd)
            {
                // A further row can only narrow the span, to the first free run inside it, so the
                // final span is free in each row above. A row free from 4 to 9 under a span of 2
                // to 9 leaves 4 to 9, and a run under 3 wide ends the rectangle at the row before.
                Sint32 start = xs;
                while (start < xe && !free(start, zEnd))
                    ++start;
                Sint32 end = start;
                while (end < xe && free(end, zEnd))
                    ++end;
                if (end - start < kShortSide)
                    break;
                xs = start;
                xe = end;
            }
            const Sint32 across = xe - xs;
            const Sint32 down = zEnd - z;
            if (std::min(across, down) < kShortSide || std::max(across, down) < kLongSide)
                continue;
            for (Sint32 i = xs; i < xe; ++i)
                for (Sint32 j = z; j < zEnd; ++j)
                    marks[at(i, j)] = 1;
            found.push_back({xs, z, xe, zEnd});
        }
    // Lakes inside the city drop out; the sea touches its border.
    for (const sSeaRect& rect : found)
        if (rect.x0 < 1 || rect.z0 < 1 || rect.x1 >= w - 1 || rect.z1 >= h - 1)
            s.seaRects.push_back(rect);
}

// Starts from a cleared map, so land near a sea rectangle that is gone loses its mark.
void cVYRWeatherSimulator::ComputeMaritimeMap()
{
    sState& s = mState;
    for (auto& row : s.maritime)
        std::fill(row.begin(), row.end(), false);
    const Sint32 r = s.maritimeDistance;
    for (const sSeaRect& rect : s.seaRects)
    {
        const Sint32 x0 = std::max(0, rect.x0 - r);
        const Sint32 z0 = std::max(0, rect.z0 - r);
        const Sint32 x1 = std::min(s.width - 1, rect.x1 + r);
        const Sint32 z1 = std::min(s.depth - 1, rect.z1 + r);
        for (Sint32 x = x0; x <= x1; ++x)
            for (Sint32 z = z0; z <= z1; ++z)
                s.maritime[static_cast<size_t>(x)][static_cast<size_t>(z)] = true;
    }
}

// A random walk along z, column after column. Each value starts from the one before, averaged with
// its neighbour at x - 1 when there is one, and moves by a draw between -10 and 10. Bounds of 60
// and 100 start it at 80; a carried 70 beside a neighbour of 90 gives 80 before the draw. The
// clamped value is carried on, so the walk cannot drift out of the bounds.
void cVYRWeatherSimulator::FillBaseHumidity(Sint32 lower, Sint32 upper)
{
    sState& s = mState;
    Sint32 v = (lower + upper) / 2;
    for (Sint32 x = 0; x < s.width; ++x)
        for (Sint32 z = 0; z < s.depth; ++z)
        {
            if (x > 0)
                v = (s.baseHumidity[static_cast<size_t>(x - 1)][static_cast<size_t>(z)] + v) / 2;
            const Sint32 d = mRandom.RangeBell(-10, 10);
            v = v + d < lower ? lower : (v + d > upper ? upper : v + d);
            s.baseHumidity[static_cast<size_t>(x)][static_cast<size_t>(z)] =
                static_cast<Uint8>(std::clamp(v, 0, 255));
        }
}

// Rounds the low corner down and the high one up, so a partly covered cell is recomputed too: 20
// to 33 gives cells 1 and 2.
void cVYRWeatherSimulator::RecomputeMoisture(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    if (!mpTerrain)
        return;
    ComputeMoisture(x0 / 16, z0 / 16, (x1 + 15) / 16, (z1 + 15) / 16);
}

void cVYRWeatherSimulator::ComputeMoisture(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    if (!mpTerrain)
        return;
    sState& s = mState;
    const Sint32 w = s.width;
    const Sint32 h = s.depth;
    const sMoistureRange rect{std::max(0, x0), std::max(0, z0), std::min(w, x1), std::min(h, z1)};
    // An empty rectangle skips the work, but the message at the end still goes out.
    if (rect.x0 < rect.x1 && rect.z0 < rect.z1)
    {
        // The final blur reads 2 cells beyond the rectangle. Their curvature needs smoothed
        // altitudes 1 further out, and the smoothing reads 1 more, which makes 4. With these
        // margins a partial recompute gives the same values as a full one from the same inputs.
        const sMoistureRange range2 = MoistureWiden(rect, 2, w, h);
        const sMoistureRange range4 = MoistureWiden(rect, 4, w, h);
        const Sint32 perX = std::max(1, s.cityCellsPerCellX);
        const Sint32 perZ = std::max(1, s.cityCellsPerCellZ);
        const Sint32 area = perX * perZ;
        const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
        const auto at = [h](Sint32 x, Sint32 z) { return static_cast<size_t>(x) * h + z; };
        std::vector<Float32> altitude(cells, 0.0f);
        std::vector<Float32> smooth(cells, 0.0f);
        std::vector<Uint8> wetness(cells, 0);
        // The altitudes, and the humidity with water marked, of every covered city vertex.
        for (Sint32 x = range4.x0; x < range4.x1; ++x)
            for (Sint32 z = range4.z0; z < range4.z1; ++z)
            {
                Float32 sum = 0;
                bool water = false;
                for (Sint32 i = 0; i < perX; ++i)
                    for (Sint32 j = 0; j < perZ; ++j)
                    {
                        const Uint32 vx = static_cast<Uint32>(x * perX + i);
                        const Uint32 vz = static_cast<Uint32>(z * perZ + j);
                        sum += mpTerrain->GetVertexAltitude(vx, vz);
                        water = water || mpTerrain->IsVertexWet(vx, vz);
                    }
                // This is a sum over the cell's vertices, not a mean; scale and own divide by area
                // later.
                altitude[at(x, z)] = sum;
                // 255 stands for water in this grid. Such cells skip the humidity step and enter
                // the blur at full strength, which carries moisture to the shore.
                if (x >= range2.x0 && x < range2.x1 && z >= range2.z0 && z < range2.z1)
                    wetness[at(x, z)] =
                        water ? 255
                              : s.baseHumidity[static_cast<size_t>(x)][static_cast<size_t>(z)];
            }
        // A 3 x 3 binomial blur of the mean altitude.
        std::vector<Float32> along(cells, 0.0f);
        for (Sint32 x = range4.x0; x < range4.x1; ++x)
            for (Sint32 z = range4.z0; z < range4.z1; ++z)
                along[at(x, z)] = altitude[at(x, MoistureMirror(z - 1, range4.z0, range4.z1 - 1))] +
                                  2.0f * altitude[at(x, z)] +
                                  altitude[at(x, MoistureMirror(z + 1, range4.z0, range4.z1 - 1))];
        // The weights 1, 2, 1 along both axes add up to 16, and area turns the sums into means.
        const Float32 scale = 1.0f / (16.0f * static_cast<Float32>(area));
        for (Sint32 x = range4.x0; x < range4.x1; ++x)
            for (Sint32 z = range4.z0; z < range4.z1; ++z)
                smooth[at(x, z)] = (along[at(MoistureMirror(x - 1, range4.x0, range4.x1 - 1), z)] +
                                    2.0f * along[at(x, z)] +
                                    along[at(MoistureMirror(x + 1, range4.x0, range4.x1 - 1), z)]) *
                                   scale;

        const Sint32 base = static_cast<Sint32>(std::lround(s.monthHumidity * 255.0f));
        const Sint32 wet = std::clamp(
            static_cast<Sint32>(std::lround(s.basinMoistureBonus * 255.0f)) + base, 0, 255);
        Float32 wind[2] = {0, 0};
        GetWind(wind);
        for (Sint32 x = range2.x0; x < range2.x1; ++x)
            for (Sint32 z = range2.z0; z < range2.z1; ++z)
            {
                Uint8& m = wetness[at(x, z)];
                if (m == 255)
                    continue;
                const Float32 c = smooth[at(x, z)];
                const size_t here = at(x, z);
                const Float32 west = x > 0 ? smooth[here - static_cast<size_t>(h)] : c;
                const Float32 east = x + 1 < w ? smooth[here + static_cast<size_t>(h)] : c;
                const Float32 north = z > 0 ? smooth[here - 1] : c;
                const Float32 south = z + 1 < h ? smooth[here + 1] : c;
                // Positive when the cell lies below the average of its two neighbours on that
                // axis. At the grid's border the cell stands in for the missing neighbour, so x =
                // 0 gives east - c.
                const Float32 kx = west + east - 2.0f * c;
                const Float32 kz = north + south - 2.0f * c;
                // The mean altitude of the cell against its smoothed surroundings.
                const Float32 own = altitude[at(x, z)] / static_cast<Float32>(area);
                Sint32 sum = 0;
                for (Sint32 i = 0; i < perX; ++i)
                    for (Sint32 j = 0; j < perZ; ++j)
                    {
                        // Cells that curve upward on both axes, or do not rise above their
                        // smoothed surroundings, feel no slope. They get the wet value only when
                        // both curvatures are positive and their sum passes the threshold.
                        if ((kx >= 0 && kz >= 0) || own <= c)
                        {
                            sum += kx + kz > s.basinCurvatureThreshold && kx > 0 && kz > 0 ? wet
                                                                                           : base;
                            continue;
                        }
                        Float32 n[3] = {0, 0, 0};
                        mpTerrain->GetVertexNormal(static_cast<Uint32>(x * perX + i),
                                                   static_cast<Uint32>(z * perZ + j), n);
                        // The wind vector points where the wind blows to, so a slope facing into
                        // it has a negative facing and gains moisture: base 128, factor 127.5 and
                        // facing -0.4 give 179. The lee side loses by the same rule.
                        const Float32 facing = n[0] * wind[0] + n[2] * wind[1];
                        const Float32 value =
                            std::round(static_cast<Float32>(base) - facing * s.slopeMoistureFactor);
                        sum += static_cast<Sint32>(std::clamp(value, 0.0f, 255.0f));
                    }
                // Half the area is added to round the mean: a sum of 514 over 4 vertices gives
                // 129.
                m = static_cast<Uint8>(std::min(255, m + (sum + area / 2) / area));
            }
        // A (1, 4, 6, 4, 1) blur along z over range 2's rows, then along x into the map.
        std::vector<Uint8> column(static_cast<size_t>(h), 0);
        const auto tap = [](const auto& get, Sint32 i, Sint32 low, Sint32 high)
        {
            return get(MoistureMirror(i - 2, low, high)) +
                   4 * get(MoistureMirror(i - 1, low, high)) + 6 * get(i) +
                   4 * get(MoistureMirror(i + 1, low, high)) +
                   get(MoistureMirror(i + 2, low, high));
        };
        // Away from the range's ends no tap needs mirroring: those run straight along the rows.
        const auto blur = [](Sint32 a, Sint32 b, Sint32 c, Sint32 d, Sint32 e)
        { return static_cast<Uint8>((a + 4 * b + 6 * c + 4 * d + e + 8) / 16); };
        // A whole column goes into the buffer before it is written back, because later cells still
        // read the unblurred values of earlier ones. The weights add up to 16 and the 8 rounds: a
        // lone 255 among zeros becomes 96 here and 36 after the pass along x.
        for (Sint32 x = range2.x0; x < range2.x1; ++x)
        {
            const auto get = [&](Sint32 z) { return Sint32{wetness[at(x, z)]}; };
            const Uint8* row = &wetness[at(x, 0)];
            for (Sint32 z = rect.z0; z < rect.z1; ++z)
                column[static_cast<size_t>(z)] =
                    z - 2 >= range2.z0 && z + 2 <= range2.z1 - 1
                        ? blur(row[z - 2], row[z - 1], row[z], row[z + 1], row[z + 2])
                        : static_cast<Uint8>((tap(get, z, range2.z0, range2.z1 - 1) + 8) / 16);
            for (Sint32 z = rect.z0; z < rect.z1; ++z)
                wetness[at(x, z)] = column[static_cast<size_t>(z)];
        }
        // This pass reads wetness and writes to the moisture map, so it needs no buffer.
        for (Sint32 x = rect.x0; x < rect.x1; ++x)
        {
            std::vector<Uint8>& out = s.moisture[static_cast<size_t>(x)];
            if (x - 2 >= range2.x0 && x + 2 <= range2.x1 - 1)
            {
                const Uint8* rows[5];
                for (Sint32 k = 0; k < 5; ++k)
                    rows[k] = &wetness[at(x - 2 + k, 0)];
                for (Sint32 z = rect.z0; z < rect.z1; ++z)
                    out[static_cast<size_t>(z)] =
                        blur(rows[0][z], rows[1][z], rows[2][z], rows[3][z], rows[4][z]);
                continue;
            }
            for (Sint32 z = rect.z0; z < rect.z1; ++z)
            {
                const auto get = [&](Sint32 i) { return Sint32{wetness[at(i, z)]}; };
                out[static_cast<size_t>(z)] =
                    static_cast<Uint8>((tap(get, x, range2.x0, range2.x1 - 1) + 8) / 16);
            }
        }
    }
    _Post(kVYRMessageMoistureMapChanged, 0, false);
}
