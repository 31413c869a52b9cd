/*
 * Spreads values over city grids: it adds falloffs around points or matching cells, builds
 * distance fields, flood fills a window, and runs callbacks over pairs of grids whose cell sizes
 * differ. Cells are addressed as rows[x][z], and cell sizes are powers of two, so grids are
 * matched by the difference of their shifts. Radial spreads use straight-line distance, while the
 * distance fields and level expansion count steps along the axes. The public functions mostly pass
 * typed grids to the templates above them. The only state kept between calls is the distance
 * table, built on first use.
 */
#include "simulation/frame/VYRGridSpreads.h"

#include "city/VYRCityGlobals.h"
#include "city/cVYRLinearCurve.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace
{

constexpr Sint32 kGridSpreadTableReach = 15;
constexpr Sint32 kGridSpreadTableSide = 2 * kGridSpreadTableReach + 1;
constexpr Sint32 kGridSpreadStackSize = 10000;

using cGridSpreadTable = std::array<Float32, kGridSpreadTableSide * kGridSpreadTableSide>;

// Distances for offsets from -15 to 15 on both axes, rounded to thousandths, so offset (1, 1)
// holds 1.414. The entry for (dx, dz) is at (dx + 15) * 31 + dz + 15, which puts the zero offset
// at index 480.
const cGridSpreadTable& GridSpreadTable()
{
    static const cGridSpreadTable table = []
    {
        cGridSpreadTable built{};
        for (Sint32 dx = -kGridSpreadTableReach; dx <= kGridSpreadTableReach; ++dx)
            for (Sint32 dz = -kGridSpreadTableReach; dz <= kGridSpreadTableReach; ++dz)
                built[static_cast<size_t>((dx + kGridSpreadTableReach) * kGridSpreadTableSide + dz +
                                          kGridSpreadTableReach)] =
                    static_cast<Float32>(std::round(std::sqrt(dx * dx + dz * dz) * 1000.0) /
                                         1000.0);
        return built;
    }();
    return table;
}

// Converting a NaN or an out-of-range value to an integer is undefined, so these cases are settled
// before the cast: NaN gives 0 and the rest stick at the nearest limit. Sint32 limits are exact in
// Float64, so the comparisons are exact too.
Sint32 GridSpreadSaturate(Float64 value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<Float64>(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    if (value <= static_cast<Float64>(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(value);
}

// The radius is usable when its rounding does not saturate.
bool GridSpreadRadiusUsable(Float32 radius)
{
    // 2147483520 is the largest Float32 below 2^31; NaN and infinities are refused as well.
    return std::isfinite(radius) && std::fabs(radius) < 2147483520.0f;
}

// Adds a cone: centre at distance 0, falling in a straight line towards edge at the radius. With
// centre 100, edge 0 and radius 4 the slope is 25, so a cell one step away gains 75 and a cell
// exactly 4 away gains nothing.
template <typename T>
void GridSpreadRadial(std::vector<std::vector<T, cVYRGridAllocator<T>>,
                                  cVYRGridAllocator<std::vector<T, cVYRGridAllocator<T>>>>& rows,
                      Sint32 width, Sint32 height, Sint32 x, Sint32 z, Float32 radius,
                      Float32 centre, Float32 edge)
{
    if (!GridSpreadRadiusUsable(radius))
        return;
    const Sint64 r = VYRGridRound(radius);
    // The bounds are worked out in 64 bits, so a large radius cannot overflow x - r or x + r. The
    // rows' real sizes limit the loops as well as width and height, which keeps indexing valid
    // when the two disagree.
    const Sint64 xLow = std::max<Sint64>(x - r, 0);
    const Sint64 xHigh = std::min<Sint64>(x + r, std::min<Sint64>(width, rows.size()) - 1);
    const Sint64 zLow = std::max<Sint64>(z - r, 0);
    const Sint64 zHigh = std::min<Sint64>(z + r, height - 1);
    const Float32 slope = (centre - edge) / radius;
    // The loops keep dx and dz within r of the centre, so a reach of at most 15 keeps every table
    // index in range.
    const bool useTable = r <= kGridSpreadTableReach;
    const cGridSpreadTable& table = GridSpreadTable();
    for (Sint64 i = xLow; i <= xHigh; ++i)
    {
        auto& row = rows[static_cast<size_t>(i)];
        const Sint64 last = std::min<Sint64>(zHigh, static_cast<Sint64>(row.size()) - 1);
        const Sint64 dx = i - x;
        for (Sint64 j = zLow; j <= last; ++j)
        {
            const Sint64 dz = j - z;
            const Float32 d = useTable ? table[static_cast<size_t>((dx + kGridSpreadTableReach) *
                                                                       kGridSpreadTableSide +
                                                                   dz + kGridSpreadTableReach)]
                                       : std::sqrt(static_cast<Float32>(dx * dx + dz * dz));
            // The edge is excluded. A zero radius passes no cell, so the slope from its division
            // by zero is never used.
            if (!(d < radius))
                continue;
            const Sint64 sum =
                static_cast<Sint64>(row[static_cast<size_t>(j)]) + VYRGridRound(centre - d * slope);
            // The sum is held in 64 bits and clamped to the cell type, so 250 plus 20 in a Uint8
            // grid stays at 255 instead of wrapping.
            row[static_cast<size_t>(j)] = static_cast<T>(std::clamp<Sint64>(
                sum, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        }
    }
}

// The source value for destination cell (x, z) of a coarser destination: the block average
// rounded down, or false when the block leaves the source.
template <typename tSource>
bool GridSpreadBlockValue(const tSource& source, Sint32 x, Sint32 z, Sint32 k, Sint32& out)
{
    const Sint64 size = Sint64{1} << k;
    const Sint64 x0 = static_cast<Sint64>(x) << k;
    const Sint64 z0 = static_cast<Sint64>(z) << k;
    if (x0 + size > source.GetWidth() || z0 + size > source.GetHeight())
        return false;
    const auto& rows = source.GetRows();
    Sint64 sum = 0;
    for (Sint64 i = x0; i < x0 + size; ++i)
        for (Sint64 j = z0; j < z0 + size; ++j)
            sum += static_cast<Sint64>(rows[static_cast<size_t>(i)][static_cast<size_t>(j)]);
    // Two shifts by k divide by the number of cells in the block and round towards minus infinity.
    // With k = 1, a sum of 11 gives 2 and a sum of -1 gives -1.
    out = static_cast<Sint32>((sum >> k) >> k);
    return true;
}

// The callback receives a pointer to the destination cell and the matching source value, and does
// any writing itself. Destination cells without source data get no call and keep their value.
template <typename tDestination, typename tSource, typename T>
void GridSpreadWalk(tDestination& destination, const tSource& source,
                    tVYRGridCellCallback<T> callback, void* context)
{
    const Sint32 k = destination.GetCellSizeShift() - source.GetCellSizeShift();
    auto& rows = destination.GetRows();
    const auto& sourceRows = source.GetRows();
    const Sint32 width = destination.GetWidth();
    const Sint32 height = destination.GetHeight();
    if (k == 0)
    {
        const Sint32 w = std::min(width, source.GetWidth());
        const Sint32 h = std::min(height, source.GetHeight());
        for (Sint32 x = 0; x < w; ++x)
        {
            auto& row = rows[static_cast<size_t>(x)];
            const auto& sourceRow = sourceRows[static_cast<size_t>(x)];
            for (Sint32 z = 0; z < h; ++z)
                callback(&row[static_cast<size_t>(z)],
                         static_cast<Sint32>(sourceRow[static_cast<size_t>(z)]), context);
        }
        return;
    }
    // Destination cells are larger here, so each takes the average of a block of source cells; a
    // block that is only partly inside the source is skipped.
    if (k > 0)
    {
        for (Sint32 x = 0; x < width; ++x)
        {
            auto& row = rows[static_cast<size_t>(x)];
            for (Sint32 z = 0; z < height; ++z)
            {
                Sint32 value = 0;
                if (GridSpreadBlockValue(source, x, z, k, value))
                    callback(&row[static_cast<size_t>(z)], value, context);
            }
        }
        return;
    }
    // Destination cells are smaller here, so each source value is repeated over a square. With m =
    // 2, source cell (1, 0) covers x from 4 to 7 and z from 0 to 3, cut off at the destination's
    // border.
    const Sint32 m = -k;
    const Sint64 size = Sint64{1} << m;
    for (Sint32 i = 0; i < source.GetWidth(); ++i)
        for (Sint32 j = 0; j < source.GetHeight(); ++j)
        {
            const Sint32 value =
                static_cast<Sint32>(sourceRows[static_cast<size_t>(i)][static_cast<size_t>(j)]);
            const Sint64 xEnd = std::min<Sint64>((i + 1) * size, width);
            const Sint64 zEnd = std::min<Sint64>((j + 1) * size, height);
            for (Sint64 x = i * size; x < xEnd; ++x)
                for (Sint64 z = j * size; z < zEnd; ++z)
                    callback(&rows[static_cast<size_t>(x)][static_cast<size_t>(z)], value, context);
        }
}

// Zone types 1 to 3 qualify; a cell without a lot does not.
bool GridSpreadIsResidentialCell(const cIVYRZoneDeveloper* lots, Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = lots->GetLot(x, z, false);
    if (!lot)
        return false;
    const Uint8 zone = lot->GetZoneType();
    return zone >= 1 && zone <= 3;
}

// Works like the finer case of GridSpreadWalk, but calls back only for cells that pass the zone
// test. Destination indices are used directly as lot coordinates, and the destination's own cell
// size is not consulted. Nothing happens when the lot manager is unavailable.
template <typename tSource, typename tValue>
void GridSpreadZonedWalk(cIVYRZurGridSint8& destination, const tSource& source,
                         tVYRGridCellCallback<Sint8> callback, void* context, tValue toValue)
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lots)
        return;
    const Sint32 s = std::max(source.GetCellSizeShift(), 0);
    const Sint64 size = Sint64{1} << s;
    auto& rows = destination.GetRows();
    const auto& sourceRows = source.GetRows();
    for (Sint32 i = 0; i < source.GetWidth(); ++i)
        for (Sint32 j = 0; j < source.GetHeight(); ++j)
        {
            const Sint32 value =
                toValue(sourceRows[static_cast<size_t>(i)][static_cast<size_t>(j)]);
            const Sint64 xEnd = std::min<Sint64>((i + 1) * size, destination.GetWidth());
            const Sint64 zEnd = std::min<Sint64>((j + 1) * size, destination.GetHeight());
            for (Sint64 x = i * size; x < xEnd; ++x)
                for (Sint64 z = j * size; z < zEnd; ++z)
                    if (GridSpreadIsResidentialCell(lots, static_cast<Sint32>(x),
                                                    static_cast<Sint32>(z)))
                        callback(&rows[static_cast<size_t>(x)][static_cast<size_t>(z)], value,
                                 context);
        }
}

// The running minimum of one sweep; true when it lowered a cell.
template <typename tCell>
bool GridSpreadSweepCell(Sint32& running, tCell& cell)
{
    // A cell may be at most one more than the cell before it in the sweep. Starting from 255, the
    // row 0, 255, 255, 3 becomes 0, 1, 2, 3. The minimum never exceeds the cell's old value, so
    // the cast back to Uint8 loses nothing.
    running = std::min<Sint32>(running + 1, cell);
    if (running == cell)
        return false;
    cell = static_cast<Uint8>(running);
    return true;
}

// A span from left to right, both included, on row y, together with the direction in which the
// fill continues. The row still to be scanned is y + dy.
struct sGridSpreadSegment
{
    Sint32 y;
    Sint32 left;
    Sint32 right;
    Sint32 dy;
};

// The seed fill's work stack; a segment whose next row leaves the window, or that finds the
// stack full, is dropped.
class cGridSpreadFillStack
{
public:
    cGridSpreadFillStack(Sint32 y0, Sint32 y1) : mY0(y0), mY1(y1) {}
    bool Allocate()
    {
        mSegments.reset(new (std::nothrow) sGridSpreadSegment[kGridSpreadStackSize]);
        return mSegments != nullptr;
    }
    void Push(Sint32 y, Sint32 left, Sint32 right, Sint32 dy)
    {
        // Added in 64 bits so that a row near the integer limits cannot overflow before the window
        // test.
        const Sint64 next = static_cast<Sint64>(y) + dy;
        if (mTop < kGridSpreadStackSize && next >= mY0 && next < mY1)
            mSegments[static_cast<size_t>(mTop++)] = {y, left, right, dy};
    }
    bool Pop(sGridSpreadSegment& out)
    {
        if (mTop == 0)
            return false;
        out = mSegments[static_cast<size_t>(--mTop)];
        // Steps to the row to be scanned, so the caller sees y as the new row while left and right
        // still describe the span on the row it came from.
        out.y += out.dy;
        return true;
    }

private:
    std::unique_ptr<sGridSpreadSegment[]> mSegments;
    Sint32 mTop = 0;
    Sint32 mY0;
    Sint32 mY1;
};

// Carries the caller's read function and its context through the single context pointer of a test.
// The instance is a local of VYRGridSeedFill and is valid only during that call.
struct sGridSpreadDefaultTest
{
    tVYRSeedFillRead read;
    void* context;
};

bool GridSpreadReadsOld(Sint32 x, Sint32 y, Sint32 oldValue, void* context)
{
    const auto* test = static_cast<const sGridSpreadDefaultTest*>(context);
    return test->read(x, y, test->context) == oldValue;
}

// Adds a weighted amount to each target cell whose centre is within radius of a world position.
// The distance curves and the optional sample curves set the weight, a zero gate excludes the
// cell, and a non-zero divisor rescales the result. Sample and total may be null.
template <typename tSample>
void GridSpreadWeightedRadial(const tSample* sample, cIVYRZurGridFloat32& target,
                              const cVYRGridCurveList& sampleCurves, Float32 worldX, Float32 worldZ,
                              Float32 radius, const cVYRGridCurveList& distanceCurves,
                              Float32 amount, Float32 cap, Sint32 reference,
                              const cIVYRZurGridUint8& divisor, const cIVYRZurGridUint16& gate,
                              Float32* total)
{
    const Sint32 k = target.GetCellSize();
    const Float32 s = target.GetCellWorldSizeX();
    if (!(s > 0.0f))
        return;
    // The three grids are read at the same x and z, so the loops stay inside the smallest of them.
    const Sint32 width = std::min({target.GetWidth(), divisor.GetWidth(), gate.GetWidth()});
    const Sint32 height = std::min({target.GetHeight(), divisor.GetHeight(), gate.GetHeight()});
    const Sint32 xLow = std::max(VYRGridTruncate((worldX - radius) / s), 0);
    const Sint32 xHigh = std::min(VYRGridTruncate((worldX + radius) / s), width - 1);
    const Sint32 zLow = std::max(VYRGridTruncate((worldZ - radius) / s), 0);
    const Sint32 zHigh = std::min(VYRGridTruncate((worldZ + radius) / s), height - 1);
    auto& rows = target.GetRows();
    for (Sint32 x = xLow; x <= xHigh; ++x)
    {
        const Float32 cx = static_cast<Float32>(x) * s + s / 2.0f;
        Float32 cz = static_cast<Float32>(zLow) * s + s / 2.0f;
        for (Sint32 z = zLow; z <= zHigh; ++z, cz += s)
        {
            Uint16 g = gate.GetCellValue(x, z);
            if (g == 0)
                continue;
            const Float32 d =
                std::sqrt((cx - worldX) * (cx - worldX) + (cz - worldZ) * (cz - worldZ));
            if (d > radius)
                continue;
            Float32 w = 1.0f;
            // Curve results are percentages and multiply together: 50 and 80 give a weight of 0.4.
            // Curves are evaluated at the fraction of the radius, from 0 at the centre to 1 at the
            // edge, so one curve serves every radius.
            for (const cVYRPiecewiseLinearCurve* curve : distanceCurves)
                w = curve->Evaluate(d / radius) * w * 0.01f;
            // Scales the target cell up to the finer coordinates that GetValue is called with;
            // only the validity test needs them shifted down to the sample's own cells. Where the
            // sample has no such cell, the distance weight stands alone.
            const Sint64 sampleX = static_cast<Sint64>(x) * k;
            const Sint64 sampleZ = static_cast<Sint64>(z) * k;
            if (sample &&
                sample->IsValidCell(static_cast<Sint32>(sampleX) >> sample->GetCellSizeShift(),
                                    static_cast<Sint32>(sampleZ) >> sample->GetCellSizeShift()))
            {
                const Float32 v = static_cast<Float32>(
                    sample->GetValue(static_cast<Sint32>(sampleX), static_cast<Sint32>(sampleZ)));
                for (const cVYRPiecewiseLinearCurve* curve : sampleCurves)
                    w = curve->Evaluate(v) * w * 0.01f;
            }
            Float32 a = w * amount;
            const Uint8 b = divisor.GetCellValue(x, z);
            if (b != 0)
            {
                // Scales by reference over the divisor: a reference of 100 and a divisor of 50
                // double both the amount and the gate value. A zero divisor leaves both as they
                // are, which also avoids dividing by zero.
                const Float32 q = static_cast<Float32>(reference) / static_cast<Float32>(b);
                a *= q;
                g = static_cast<Uint16>(VYRGridTruncate(static_cast<Float32>(g) * q));
            }
            // Sums the rescaled gate value times the amount before the cap is applied, so the
            // total can exceed what the cells actually gained.
            if (total)
                *total += static_cast<Float32>(g) * a;
            Float32& cell = rows[static_cast<size_t>(x)][static_cast<size_t>(z)];
            // The cap limits the cell's final value, not the amount of one call, so repeated
            // spreads build up to it and no further.
            cell = std::min(cell + a, cap);
        }
    }
}

} // namespace

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// NaN gives 0 and large values saturate.
Sint32 VYRGridRoundWide(Float32 value)
{
    return GridSpreadSaturate(std::nearbyint(value));
}

// Cuts towards zero, so -0.5 gives 0 and -1.5 gives -1; NaN gives 0 and large values saturate.
Sint32 VYRGridTruncate(Float32 value)
{
    return GridSpreadSaturate(value);
}

// Both offsets must lie between -15 and 15, since the index is not checked.
Float32 VYRGridTableDistance(Sint32 dx, Sint32 dz)
{
    return GridSpreadTable()[static_cast<size_t>(
        (dx + kGridSpreadTableReach) * kGridSpreadTableSide + dz + kGridSpreadTableReach)];
}

void VYRGridAddRadialUint8(cIVYRZurGridUint8::cRows& rows, Sint32 width, Sint32 height, Sint32 x,
                           Sint32 z, Float32 radius, Float32 centre, Float32 edge)
{
    GridSpreadRadial(rows, width, height, x, z, radius, centre, edge);
}

// Sums are clamped to -128 to 127, so negative centres lower cells without wrapping.
void VYRGridAddRadialSint8(cIVYRZurGridSint8::cRows& rows, Sint32 width, Sint32 height, Sint32 x,
                           Sint32 z, Float32 radius, Float32 centre, Float32 edge)
{
    GridSpreadRadial(rows, width, height, x, z, radius, centre, edge);
}

void VYRGridAddRadial(cIVYRZurGridSint16::cRows& rows, Sint32 width, Sint32 height, Sint32 x,
                      Sint32 z, Float32 radius, Float32 centre, Float32 edge)
{
    GridSpreadRadial(rows, width, height, x, z, radius, centre, edge);
}

void VYRGridAddWeightedRadial(const cIVYRZurGridFloat32* sample, cIVYRZurGridFloat32& target,
                              const cVYRGridCurveList& sampleCurves, Float32 worldX, Float32 worldZ,
                              Float32 radius, const cVYRGridCurveList& distanceCurves,
                              Float32 amount, Float32 cap, Sint32 reference,
                              const cIVYRZurGridUint8& divisor, const cIVYRZurGridUint16& gate,
                              Float32* total)
{
    GridSpreadWeightedRadial(sample, target, sampleCurves, worldX, worldZ, radius, distanceCurves,
                             amount, cap, reference, divisor, gate, total);
}

void VYRGridAddWeightedRadialUint8(const cIVYRZurGridUint8* sample, cIVYRZurGridFloat32& target,
                                   const cVYRGridCurveList& sampleCurves, Float32 worldX,
                                   Float32 worldZ, Float32 radius,
                                   const cVYRGridCurveList& distanceCurves, Float32 amount,
                                   Float32 cap, Sint32 reference, const cIVYRZurGridUint8& divisor,
                                   const cIVYRZurGridUint16& gate, Float32* total)
{
    GridSpreadWeightedRadial(sample, target, sampleCurves, worldX, worldZ, radius, distanceCurves,
                             amount, cap, reference, divisor, gate, total);
}

// Appends the cells whose centres lie in the circle, border included, and leaves earlier entries
// in place. A small circle may find none: with cell size 16, radius 8 around (16, 16) has its
// nearest centres 8 away on both axes, and 128 exceeds 64.
void VYRGridCellsInCircle(Float32 x, Float32 z, Float32 radius, Float32 cellSize, Uint32 width,
                          Uint32 height, cVYRGridCellList& cells)
{
    // Both sizes are unsigned, so subtracting 1 from zero below would wrap to a huge upper bound.
    if (width == 0 || height == 0)
        return;
    const Float32 inverse = 1.0f / cellSize;
    const Sint64 xLow = std::max<Sint64>(VYRGridTruncate((x - radius) * inverse), 0);
    const Sint64 xHigh = std::min<Sint64>(VYRGridTruncate((x + radius) * inverse), width - 1);
    const Sint64 zLow = std::max<Sint64>(VYRGridTruncate((z - radius) * inverse), 0);
    const Sint64 zHigh = std::min<Sint64>(VYRGridTruncate((z + radius) * inverse), height - 1);
    for (Sint64 i = xLow; i <= xHigh; ++i)
        for (Sint64 j = zLow; j <= zHigh; ++j)
        {
            const Float32 dx = (static_cast<Float32>(i) + 0.5f) * cellSize - x;
            const Float32 dz = (static_cast<Float32>(j) + 0.5f) * cellSize - z;
            if (dx * dx + dz * dz <= radius * radius)
                cells.emplace_back(static_cast<Sint32>(i), static_cast<Sint32>(j));
        }
}

// Writes 0 where the source holds value and 255 elsewhere, the starting state for
// VYRGridRelaxDistanceField. A coarser destination cell becomes 0 when any source cell in its
// block matches; cells beyond the source become 255.
void VYRGridBuildMask(cIVYRZurGridUint8* destination, const cIVYRZurGridUint8* source, Uint8 value)
{
    if (!destination || !source)
        return;
    const Sint32 k = destination->GetCellSizeShift() - source->GetCellSizeShift();
    auto& rows = destination->GetRows();
    const auto& sourceRows = source->GetRows();
    const Sint64 sourceWidth = source->GetWidth();
    const Sint64 sourceHeight = source->GetHeight();
    const auto holds = [&](Sint64 i, Sint64 j)
    {
        return i < sourceWidth && j < sourceHeight &&
               sourceRows[static_cast<size_t>(i)][static_cast<size_t>(j)] == value;
    };
    for (Sint32 x = 0; x < destination->GetWidth(); ++x)
        for (Sint32 z = 0; z < destination->GetHeight(); ++z)
        {
            bool found = false;
            if (k <= 0)
                found = holds(x >> -k, z >> -k);
            else
            {
                const Sint64 size = Sint64{1} << k;
                const Sint64 x0 = static_cast<Sint64>(x) << k;
                const Sint64 z0 = static_cast<Sint64>(z) << k;
                for (Sint64 i = x0; i < x0 + size && !found; ++i)
                    for (Sint64 j = z0; j < z0 + size && !found; ++j)
                        found = holds(i, j);
            }
            rows[static_cast<size_t>(x)][static_cast<size_t>(z)] = found ? 0 : 255;
        }
}

// Lowers each cell to at most one more than its neighbours by sweeping every row both ways, then
// every column both ways. Returns true if any cell was lowered. The columns build on the row
// results, so the steps along both axes add up.
bool VYRGridRelaxDistanceField(cIVYRZurGridUint8& destination)
{
    auto& rows = destination.GetRows();
    const Sint32 width = destination.GetWidth();
    const Sint32 height = destination.GetHeight();
    bool changed = false;
    for (Sint32 x = 0; x < width; ++x)
    {
        auto& row = rows[static_cast<size_t>(x)];
        // Starting at 255 means the border itself contributes no distance.
        Sint32 running = 255;
        for (Sint32 z = 0; z < height; ++z)
            changed |= GridSpreadSweepCell(running, row[static_cast<size_t>(z)]);
        running = 255;
        for (Sint32 z = height - 1; z >= 0; --z)
            changed |= GridSpreadSweepCell(running, row[static_cast<size_t>(z)]);
    }
    for (Sint32 z = 0; z < height; ++z)
    {
        Sint32 running = 255;
        for (Sint32 x = 0; x < width; ++x)
            changed |=
                GridSpreadSweepCell(running, rows[static_cast<size_t>(x)][static_cast<size_t>(z)]);
        running = 255;
        for (Sint32 x = width - 1; x >= 0; --x)
            changed |=
                GridSpreadSweepCell(running, rows[static_cast<size_t>(x)][static_cast<size_t>(z)]);
    }
    return changed;
}

// The result is the number of axis steps to the nearest match, limited to 255: a match at (2, 3)
// gives 5 at (5, 1).
void VYRGridBuildDistanceField(cIVYRZurGridUint8* destination, const cIVYRZurGridUint8* source,
                               Uint8 value)
{
    if (!destination || !source)
        return;
    VYRGridBuildMask(destination, source, value);
    // Each pass only lowers values and none falls below 0, so the loop ends; the last pass changes
    // nothing and confirms that the field is settled.
    while (VYRGridRelaxDistanceField(*destination))
    {
    }
}

// Gives level + 1 to the four neighbours of each cell at level, unless they are already that low.
// Returns whether anything was lowered. Level 255 is refused because 256 does not fit in a cell.
bool VYRGridExpandLevel(cIVYRZurGridUint8::cRows& rows, Uint8 level)
{
    const Sint32 next = level + 1;
    if (rows.empty() || next > 255)
        return false;
    const Sint32 width = static_cast<Sint32>(rows.size());
    bool changed = false;
    const auto lower = [&](Sint32 x, Sint32 z)
    {
        // Clamping maps a step over the border back to the cell at the edge, which is already at
        // level and so is left alone.
        x = std::clamp(x, 0, width - 1);
        auto& row = rows[static_cast<size_t>(x)];
        z = std::clamp(z, 0, static_cast<Sint32>(row.size()) - 1);
        if (z < 0 || row[static_cast<size_t>(z)] <= next)
            return;
        row[static_cast<size_t>(z)] = static_cast<Uint8>(next);
        changed = true;
    };
    for (Sint32 x = 0; x < width; ++x)
    {
        const Sint32 height = static_cast<Sint32>(rows[static_cast<size_t>(x)].size());
        // Cells lowered during this pass hold level + 1 and do not match level, so one call
        // spreads by a single step whatever the scan order.
        for (Sint32 z = 0; z < height; ++z)
            if (rows[static_cast<size_t>(x)][static_cast<size_t>(z)] == level)
            {
                lower(x - 1, z);
                lower(x + 1, z);
                lower(x, z - 1);
                lower(x, z + 1);
            }
    }
    return changed;
}

// Returns the first level that lowered nothing, or start + steps when all of them did. From start
// 0 with the farthest cell 2 steps away, levels 0 and 1 lower cells, level 2 does not, and 2 is
// returned. Empty rows give 0.
Uint8 VYRGridExpandLevels(cIVYRZurGridUint8::cRows& rows, Uint8 start, Uint8 steps)
{
    if (rows.empty())
        return 0;
    for (Sint32 step = 0; step < steps; ++step)
    {
        const Uint8 level = static_cast<Uint8>(start + step);
        // Level 255 always reports no change, so the loop ends before the cast could wrap.
        if (!VYRGridExpandLevel(rows, level))
            return level;
    }
    return static_cast<Uint8>(start + steps);
}

// Raises the cells around every source cell equal to value, falling off with axis steps instead of
// straight-line distance. The matching cells themselves are not raised. With centre 60, edge 0 and
// maximum distance 4, the slope is 15: one step away adds 45, three steps add 15 and four add
// nothing.
void VYRGridAddDistanceFalloff(cIVYRZurGridUint8::cRows& destination, Sint32 width, Sint32 height,
                               const cIVYRZurGridUint8::cRows& source, Uint8 value,
                               Float32 maximumDistance, Float32 centre, Float32 edge)
{
    width = std::min(
        {width, static_cast<Sint32>(destination.size()), static_cast<Sint32>(source.size())});
    if (width <= 0 || height <= 0)
        return;
    // Levels past 254 change nothing, so a larger distance needs no more steps.
    const Sint32 n = std::clamp(VYRGridTruncate(maximumDistance), 0, 255);
    // Distances go to a separate grid that is complete before the destination is touched, so the
    // amounts added cannot influence where the matches are found.
    cIVYRZurGridUint8::cRows distance(static_cast<size_t>(width),
                                      cIVYRZurGridUint8::cRow(static_cast<size_t>(height), 255));
    for (Sint32 x = 0; x < width; ++x)
    {
        const auto& sourceRow = source[static_cast<size_t>(x)];
        const Sint32 h = std::min(height, static_cast<Sint32>(sourceRow.size()));
        for (Sint32 z = 0; z < h; ++z)
            if (sourceRow[static_cast<size_t>(z)] == value)
                distance[static_cast<size_t>(x)][static_cast<size_t>(z)] = 0;
    }
    // Levels must run upwards, since each one spreads from the cells the previous one set; after
    // level n - 1 the cells up to n steps away are known.
    for (Sint32 level = 0; level < n; ++level)
        VYRGridExpandLevel(distance, static_cast<Uint8>(level));
    const Float32 slope = (centre - edge) / maximumDistance;
    for (Sint32 x = 0; x < width; ++x)
    {
        auto& row = destination[static_cast<size_t>(x)];
        const Sint32 h = std::min(height, static_cast<Sint32>(row.size()));
        for (Sint32 z = 0; z < h; ++z)
        {
            const Sint32 d = distance[static_cast<size_t>(x)][static_cast<size_t>(z)];
            // A maximum distance of zero or less lets no cell through, so its slope is never
            // applied.
            if (d <= 0 || !(static_cast<Float32>(d) < maximumDistance))
                continue;
            const Float32 raised = static_cast<Float32>(row[static_cast<size_t>(z)]) + centre -
                                   static_cast<Float32>(d) * slope;
            row[static_cast<size_t>(z)] =
                static_cast<Uint8>(std::clamp(VYRGridTruncate(raised), 0, 255));
        }
    }
}

// Fills the connected area around the seed, span by span, inside the window from x0 and y0 up to
// but not including x1 and y1. Cells connect along rows and columns, not diagonally. All cell
// access goes through the callbacks, and a missing read or write function ends the call at once.
void VYRGridSeedFill(Sint32 seedX, Sint32 seedY, Sint32 newValue, Sint32 x0, Sint32 y0, Sint32 x1,
                     Sint32 y1, tVYRSeedFillRead read, void* readContext, tVYRSeedFillWrite write,
                     void* writeContext, tVYRSeedFillTest test, void* testContext)
{
    if (!read || !write)
        return;
    const Sint32 oldValue = read(seedX, seedY, readContext);
    cGridSpreadFillStack stack(y0, y1);
    if (!stack.Allocate())
        return;
    sGridSpreadDefaultTest defaultTest{read, readContext};
    // The default test accepts cells that still read the seed's old value. It must turn false once
    // a cell is written, or finished spans would be filled again and again; that is why equal old
    // and new values return early. A caller's own test has to turn false for written cells in the
    // same way.
    if (!test)
    {
        if (oldValue == newValue)
            return;
        test = GridSpreadReadsOld;
        testContext = &defaultTest;
    }
    if (seedX < x0 || seedX >= x1 || seedY < y0 || seedY >= y1)
        return;
    const auto inside = [&](Sint32 x, Sint32 y) { return test(x, y, oldValue, testContext); };
    const auto fill = [&](Sint32 x, Sint32 y) { write(x, y, newValue, writeContext); };
    // Starts with two segments pointing at each other, so the fill spreads both ways. The stack
    // returns the last one first, and its y + dy is the seed's own row.
    if (seedY < y1 - 1)
    {
        stack.Push(seedY, seedX, seedX, 1);
        stack.Push(seedY + 1, seedX, seedX, -1);
    }
    else
    {
        // On the window's last row there is no row after the seed, so the pair covers the seed's
        // row and the one before it.
        stack.Push(seedY - 1, seedX, seedX, 1);
        stack.Push(seedY, seedX, seedX, -1);
    }
    sGridSpreadSegment segment{};
    while (stack.Pop(segment))
    {
        const Sint32 y = segment.y;
        const Sint32 l = segment.left;
        const Sint32 r = segment.right;
        const Sint32 dy = segment.dy;
        Sint32 x = l;
        // Extends left from the span's first cell, possibly past the span it came from.
        while (x >= x0 && inside(x, y))
        {
            fill(x, y);
            --x;
        }
        Sint32 start = 0;
        // True when at least the cell at l was filled; otherwise the loop below first searches for
        // the next open cell up to r.
        bool scan = x < l;
        if (scan)
        {
            start = x + 1;
            // Cells left of l were not under the parent span, so the row behind may be open there
            // and is queued in the opposite direction.
            if (start < l)
                stack.Push(y, start, l - 1, -dy);
            x = l + 1;
        }
        do
        {
            if (scan)
            {
                while (x < x1 && inside(x, y))
                {
                    fill(x, y);
                    ++x;
                }
                // Queues the finished run for the next row. From a parent span of 3 to 5 with
                // cells 1 to 7 open, this pushes 1 to 7 onwards, while 1 to 2 and 6 to 7 go back
                // towards the parent row.
                stack.Push(y, start, x - 1, dy);
                if (x > r + 1)
                    stack.Push(y, r + 1, x - 1, -dy);
            }
            scan = true;
            // The cell at x has already failed the test or lies outside the window, so the search
            // for the next run starts one further and stops at r.
            ++x;
            while (x <= r && !inside(x, y))
                ++x;
            start = x;
        } while (x <= r);
    }
}

void VYRGridForEachCell(cIVYRZurGridSint16& destination, const cIVYRZurGridSint16& source,
                        tVYRGridCellCallback<Sint16> callback, void* context)
{
    GridSpreadWalk(destination, source, callback, context);
}

void VYRGridForEachCellSint8(cIVYRZurGridSint8& destination, const cIVYRZurGridSint8& source,
                             tVYRGridCellCallback<Sint8> callback, void* context)
{
    GridSpreadWalk(destination, source, callback, context);
}

void VYRGridForEachCellUint8To8(cIVYRZurGridSint8& destination, const cIVYRZurGridUint8& source,
                                tVYRGridCellCallback<Sint8> callback, void* context)
{
    GridSpreadWalk(destination, source, callback, context);
}

void VYRGridForEachCellUint8To8(cIVYRZurGridUint8& destination, const cIVYRZurGridUint8& source,
                                tVYRGridCellCallback<Uint8> callback, void* context)
{
    GridSpreadWalk(destination, source, callback, context);
}

// The 16-bit source value reaches the callback at full width, so fitting it into the 8-bit cell is
// up to the callback.
void ApplySourceGrid(cIVYRZurGridUint8& destination, const cIVYRZurGridSint16& source,
                     tVYRGridCellCallback<Uint8> callback, void* context)
{
    GridSpreadWalk(destination, source, callback, context);
}

void ApplySourceGrid(cIVYRZurGridSint8& destination, const cIVYRZurGridSint16& source,
                     tVYRGridCellCallback<Sint8> callback, void* context)
{
    GridSpreadWalk(destination, source, callback, context);
}

// The callback's value is an integer, so the float travels as its raw bits: 1.0f arrives as
// 0x3f800000. The callback must turn the bits back into a Float32 before using it as a number.
void VYRGridForEachZonedCellFloat(cIVYRZurGridSint8& destination, const cIVYRZurGridFloat32& source,
                                  tVYRGridCellCallback<Sint8> callback, void* context)
{
    GridSpreadZonedWalk(destination, source, callback, context,
                        [](Float32 value) { return std::bit_cast<Sint32>(value); });
}

// Unlike the float variant, the value arrives as an ordinary number from 0 to 255.
void VYRGridForEachZonedCellUint8(cIVYRZurGridSint8& destination, const cIVYRZurGridUint8& source,
                                  tVYRGridCellCallback<Sint8> callback, void* context)
{
    GridSpreadZonedWalk(destination, source, callback, context,
                        [](Uint8 value) { return static_cast<Sint32>(value); });
}
