#pragma once

#include "city/cIVYRZurGrid.h"

#include <bit>
#include <cmath>
#include <utility>
#include <vector>

class cVYRPiecewiseLinearCurve;

// The free functions through which simulators change their grids' row storage: rows are
// indexed by x, each holding the cells of one x by z. None takes a reference on its grids.

// The rounding of magnitudes from 2^22, saturated to the Sint32 range, NaN giving 0.
Sint32 VYRGridRoundWide(Float32 value);
// Nearest integer, ties to even; saturated to the Sint32 range, NaN gives 0. Inline: grid loops
// round a value per cell.
inline Sint32 VYRGridRound(Float32 value)
{
    // Adding 1.5 x 2^23 leaves the rounded integer in the low mantissa bits, exact only for
    // magnitudes under 2^22.
    if (std::fabs(value) < 4194304.0f)
        return static_cast<Sint32>(std::bit_cast<Uint32>(value + 12582912.0f) - 0x4B400000u);
    return VYRGridRoundWide(value);
}
// Toward zero; saturated likewise.
Sint32 VYRGridTruncate(Float32 value);
// The rounded distance table's entry for an offset of at most 15 cells along each axis.
Float32 VYRGridTableDistance(Sint32 dx, Sint32 dz);

// Adds centre - d x (centre - edge) / radius, rounded and saturated, to every cell whose
// distance d from (x, z) lies below the radius. A radius that is not a finite number below
// 2^31 touches nothing.
void VYRGridAddRadialUint8(cIVYRZurGridUint8::cRows& rows, Sint32 width, Sint32 height, Sint32 x,
                           Sint32 z, Float32 radius, Float32 centre, Float32 edge);
void VYRGridAddRadialSint8(cIVYRZurGridSint8::cRows& rows, Sint32 width, Sint32 height, Sint32 x,
                           Sint32 z, Float32 radius, Float32 centre, Float32 edge);
void VYRGridAddRadial(cIVYRZurGridSint16::cRows& rows, Sint32 width, Sint32 height, Sint32 x,
                      Sint32 z, Float32 radius, Float32 centre, Float32 edge);

using cVYRGridCurveList = std::vector<const cVYRPiecewiseLinearCurve*>;

// Spreads amount, shaped by the curves, into the target cells within radius world units of
// (worldX, worldZ) that the gate opens; each cell stays at most cap, and total gathers gate x
// amount. The gate and divisor grids share the target's resolution.
void VYRGridAddWeightedRadial(const cIVYRZurGridFloat32* sample, cIVYRZurGridFloat32& target,
                              const cVYRGridCurveList& sampleCurves, Float32 worldX, Float32 worldZ,
                              Float32 radius, const cVYRGridCurveList& distanceCurves,
                              Float32 amount, Float32 cap, Sint32 reference,
                              const cIVYRZurGridUint8& divisor, const cIVYRZurGridUint16& gate,
                              Float32* total);
// The same with an 8-bit sample grid.
void VYRGridAddWeightedRadialUint8(const cIVYRZurGridUint8* sample, cIVYRZurGridFloat32& target,
                                   const cVYRGridCurveList& sampleCurves, Float32 worldX,
                                   Float32 worldZ, Float32 radius,
                                   const cVYRGridCurveList& distanceCurves, Float32 amount,
                                   Float32 cap, Sint32 reference, const cIVYRZurGridUint8& divisor,
                                   const cIVYRZurGridUint16& gate, Float32* total);

using cVYRGridCellList = std::vector<std::pair<Sint32, Sint32>>;

// Appends, in x-major order, the cells whose centres lie within radius of (x, z).
void VYRGridCellsInCircle(Float32 x, Float32 z, Float32 radius, Float32 cellSize, Uint32 width,
                          Uint32 height, cVYRGridCellList& cells);

// Every destination cell becomes 0 where the source cells it covers hold the value, 255
// elsewhere. Nothing happens when either grid is missing.
void VYRGridBuildMask(cIVYRZurGridUint8* destination, const cIVYRZurGridUint8* source, Uint8 value);
// The city-block distance, in destination cells and at most 255, to the nearest cell whose
// source holds the value.
void VYRGridBuildDistanceField(cIVYRZurGridUint8* destination, const cIVYRZurGridUint8* source,
                               Uint8 value);
// One round of the distance field's sweeps over a built mask, for callers that spread the rounds
// over time; true when a cell changed.
bool VYRGridRelaxDistanceField(cIVYRZurGridUint8& destination);

// Adds centre - d x (centre - edge) / maximum, truncated and clamped to 0..255, to the cells at
// a step distance d with 0 < d < maximum from the source cells holding the value.
void VYRGridAddDistanceFalloff(cIVYRZurGridUint8::cRows& destination, Sint32 width, Sint32 height,
                               const cIVYRZurGridUint8::cRows& source, Uint8 value,
                               Float32 maximumDistance, Float32 centre, Float32 edge);
// One expansion step of level L to its four neighbours; true when a cell changed.
bool VYRGridExpandLevel(cIVYRZurGridUint8::cRows& rows, Uint8 level);
// Expands levels from start on while a step changes something, at most steps times; answers
// the first level whose step changed nothing, or start + steps.
Uint8 VYRGridExpandLevels(cIVYRZurGridUint8::cRows& rows, Uint8 start, Uint8 steps);

using tVYRSeedFillRead = Sint32 (*)(Sint32 x, Sint32 y, void* context);
using tVYRSeedFillWrite = void (*)(Sint32 x, Sint32 y, Sint32 value, void* context);
using tVYRSeedFillTest = bool (*)(Sint32 x, Sint32 y, Sint32 oldValue, void* context);

// A scanline seed fill over x0 <= x < x1, y0 <= y < y1. Without a test, the region is the
// cells that read as the seed's value.
void VYRGridSeedFill(Sint32 seedX, Sint32 seedY, Sint32 newValue, Sint32 x0, Sint32 y0, Sint32 x1,
                     Sint32 y1, tVYRSeedFillRead read, void* readContext, tVYRSeedFillWrite write,
                     void* writeContext, tVYRSeedFillTest test, void* testContext);

template <typename T>
using tVYRGridCellCallback = void (*)(T* cell, Sint32 value, void* context);

// Feed every destination cell, with the source resampled to its resolution (a block average
// rounded down where the destination is coarser), to the callback. Destination cells beyond
// the source are skipped.
void VYRGridForEachCell(cIVYRZurGridSint16& destination, const cIVYRZurGridSint16& source,
                        tVYRGridCellCallback<Sint16> callback, void* context);
void VYRGridForEachCellSint8(cIVYRZurGridSint8& destination, const cIVYRZurGridSint8& source,
                             tVYRGridCellCallback<Sint8> callback, void* context);
void VYRGridForEachCellUint8To8(cIVYRZurGridSint8& destination, const cIVYRZurGridUint8& source,
                                tVYRGridCellCallback<Sint8> callback, void* context);
void VYRGridForEachCellUint8To8(cIVYRZurGridUint8& destination, const cIVYRZurGridUint8& source,
                                tVYRGridCellCallback<Uint8> callback, void* context);
// The transfer of a 16-bit grid onto a byte grid, as the walkers above resample: the land value
// weighs the growth developers' grids through it, and the aura adds its 16-bit terms.
void ApplySourceGrid(cIVYRZurGridUint8& destination, const cIVYRZurGridSint16& source,
                     tVYRGridCellCallback<Uint8> callback, void* context);
void ApplySourceGrid(cIVYRZurGridSint8& destination, const cIVYRZurGridSint16& source,
                     tVYRGridCellCallback<Sint8> callback, void* context);

// Walk a city-resolution destination, visiting only cells of residential lots; the float
// walker passes the source value's bit pattern.
void VYRGridForEachZonedCellFloat(cIVYRZurGridSint8& destination, const cIVYRZurGridFloat32& source,
                                  tVYRGridCellCallback<Sint8> callback, void* context);
void VYRGridForEachZonedCellUint8(cIVYRZurGridSint8& destination, const cIVYRZurGridUint8& source,
                                  tVYRGridCellCallback<Sint8> callback, void* context);
