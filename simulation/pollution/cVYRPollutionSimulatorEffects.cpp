/*
 * Shows pollution on the map as at most one effect for each block and kind, and records the worst
 * blocks for air, water and garbage. _SizeBlocks has to run first, as it sizes the slot lists and
 * the block walk from the city. RebuildEffects then averages the grids over a block, turns each
 * average into a level through a shared curve and hands it to _UpdateBlockEffect, which starts,
 * adjusts or stops the effect in its slot. AddRadiation changes the radiation grid and reruns the
 * rebuild, while GetLevel stands apart and reads garbage alone.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWMessages.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/pollution/VYRPollutionValues.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>

namespace
{

// Above this level of its curve a block shows the effect of a kind.
constexpr Float32 kEffectsShownLevel = 0.05f;
constexpr Float32 kEffectsRadiationLift = 3.0f;
constexpr Uint32 kEffectsBlockCells = 64;
// By kind (0 air, 1 water, 2 garbage, 3 radiation): the effect's variant, the parameter that
// takes the level and the curve that gives it.
constexpr Uint32 kEffectsVariants[kVYRPollutionKindCount] = {2, 1, 4, 3};
constexpr Uint32 kEffectsLevelParameters[kVYRPollutionKindCount] = {2, 3, 2, 2};
constexpr cVYRPollutionSimulator::eSharedCurve kEffectsCurves[kVYRPollutionKindCount] = {
    cVYRPollutionSimulator::kAirEffectCurve, cVYRPollutionSimulator::kWaterEffectCurve,
    cVYRPollutionSimulator::kGarbageEffectCurve, cVYRPollutionSimulator::kRadiationEffectCurve};
// The kinds in the order a block is given its effects: water, air, radiation, garbage.
constexpr Uint32 kEffectsOrder[] = {1, 0, 3, 2};

// The strict comparison keeps the first block visited among equals. An average of 0 changes
// nothing, so when the value stays 0 after a rebuild, x and z still hold what an earlier rebuild
// left there.
void EffectsRaise(cVYRPollutionSimulator::sHighest& highest, Uint64 average, Sint32 bx, Sint32 bz)
{
    if (average <= highest.value)
        return;
    highest.x = static_cast<Uint16>(bx * cVYRPollutionSimulator::kBlockSize +
                                    cVYRPollutionSimulator::kBlockSize / 2);
    highest.z = static_cast<Uint16>(bz * cVYRPollutionSimulator::kBlockSize +
                                    cVYRPollutionSimulator::kBlockSize / 2);
    highest.value = static_cast<Uint32>(average);
}

// The sum of the grid over the block's city cells, read from the rows directly as the rebuild
// visits every cell of four grids; a cell beyond the grid or a negative one counts 0, and a
// garbage cell by its bits 0-14.
Uint64 EffectsBlockSum(const cIVYRZurGridSint16* grid, Sint32 x0, Sint32 z0, bool garbage)
{
    if (!grid)
        return 0;
    const cIVYRZurGridSint16::cRows& rows = grid->GetRows();
    const Sint32 shift = grid->GetCellSizeShift();
    const Sint32 width = grid->GetWidth();
    const Sint32 height = grid->GetHeight();
    constexpr Sint32 kSize = cVYRPollutionSimulator::kBlockSize;
    Uint64 sum = 0;
    // Coordinates are city cells and the shift maps them to grid cells. With a shift of 1, city
    // cells 6 and 7 both read grid cell 3, so a coarse value counts once for each city cell it
    // covers.
    for (Sint32 x = x0; x < x0 + kSize && (x >> shift) < width; ++x)
    {
        const cIVYRZurGridSint16::cRow& row = rows[static_cast<size_t>(x >> shift)];
        for (Sint32 z = z0; z < z0 + kSize && (z >> shift) < height; ++z)
        {
            const Sint16 value = row[static_cast<size_t>(z >> shift)];
            // A garbage cell with bit 15 set reads as negative, so it is masked and not clamped:
            // 0x8005 counts 5.
            sum += garbage ? static_cast<Uint16>(value) & 0x7fffu
                           : static_cast<Uint64>(std::max<Sint32>(value, 0));
        }
    }
    return sum;
}

} // namespace

void cVYRPollutionSimulator::_SizeBlocks()
{
    // Comes before the slots are assigned anew, as assign overwrites each reference without
    // stopping its effect.
    _ReleaseEffects();
    // The division drops cells at the far edge that do not fill a whole block.
    mBlocksX = mpCity ? std::max(mpCity->GetCellCountX(), 0) / kBlockSize : 0;
    mBlocksZ = mpCity ? std::max(mpCity->GetCellCountZ(), 0) / kBlockSize : 0;
    for (auto& slots : mEffects)
        slots.assign(static_cast<size_t>(mBlocksX) * static_cast<size_t>(mBlocksZ), nullptr);
    mBlockIterator = cVYRRandomCellIterator();
    mBlockIterator.mode = cVYRRandomCellIterator::kModeStride;
    // A city narrower than a block has none along that axis, and the walk no cell.
    if (mBlocksX > 0 && mBlocksZ > 0)
        mBlockIterator.SetRect(0, 0, mBlocksX - 1, mBlocksZ - 1);
}

Uint32 cVYRPollutionSimulator::GetBlockCount() const
{
    return static_cast<Uint32>(mEffects[0].size());
}

cIVYREffect* cVYRPollutionSimulator::GetBlockEffect(Uint32 kind, Uint32 slot) const
{
    // The slot keeps its reference, and a later rebuild may empty it, so the pointer is not for
    // keeping. Null means an index out of range or a block without an effect.
    return kind < kVYRPollutionKindCount && slot < mEffects[kind].size()
               ? mEffects[kind][slot].get()
               : nullptr;
}

void cVYRPollutionSimulator::RebuildEffects()
{
    mHighestAir.value = mHighestWater.value = mHighestGarbage.value = 0;
    // Without these two grids the effects stay as they are. A missing water or garbage grid does
    // not stop the rebuild, as its sum is then 0.
    if (!mpPollutionGrids[0] || !mpEmissionGrids[3])
        return;
    mBlockIterator.Reset(false);
    Sint32 bx = 0;
    Sint32 bz = 0;
    while (mBlockIterator.Next(bx, bz))
    {
        if (bx < 0 || bz < 0 || bx >= mBlocksX || bz >= mBlocksZ)
            continue;
        const Sint32 x0 = bx * kBlockSize;
        const Sint32 z0 = bz * kBlockSize;
        // Radiation is read from its emission grid, the one AddRadiation writes to; the other
        // kinds come from the pollution grids.
        const Uint64 sums[kVYRPollutionKindCount] = {
            EffectsBlockSum(mpPollutionGrids[0].get(), x0, z0, false),
            EffectsBlockSum(mpPollutionGrids[1].get(), x0, z0, false),
            EffectsBlockSum(mpPollutionGrids[2].get(), x0, z0, true),
            EffectsBlockSum(mpEmissionGrids[3].get(), x0, z0, false)};
        Uint64 averages[kVYRPollutionKindCount] = {};
        for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
            averages[kind] = sums[kind] / kEffectsBlockCells;
        EffectsRaise(mHighestAir, averages[0], bx, bz);
        EffectsRaise(mHighestWater, averages[1], bx, bz);
        EffectsRaise(mHighestGarbage, averages[2], bx, bz);
        // Slots run along x first: with 10 blocks along x, block (3, 2) has slot 23.
        const Uint32 slot = static_cast<Uint32>(bz * mBlocksX + bx);
        for (Uint32 kind : kEffectsOrder)
        {
            const Float32 level = VYRPollutionEvaluate(SharedCurve(kEffectsCurves[kind]),
                                                       static_cast<Float32>(averages[kind]) /
                                                           static_cast<Float32>(kMaxCellValue));
            _UpdateBlockEffect(kind, slot, bx, bz, level);
        }
    }
}

void cVYRPollutionSimulator::_UpdateBlockEffect(Uint32 kind, Uint32 slot, Sint32 bx, Sint32 bz,
                                                Float32 level)
{
    if (slot >= mEffects[kind].size())
        return;
    cKWRefPtr<cIVYREffect>& effect = mEffects[kind][slot];
    // Water shows at every view level; the others only while effects are shown.
    if (level > kEffectsShownLevel && (kind == 1 || mbShowEffects))
    {
        const Uint32 parameter = kEffectsLevelParameters[kind];
        if (effect)
        {
            // An existing effect only gets the new level. Placing it again would make water jump
            // to another random spot at each rebuild.
            effect->SetParameter(parameter, &level, 1);
            return;
        }
        // Without the effects manager or the variant the slot stays empty.
        cIVYREffect* made = nullptr;
        if (!mpEffectsManager ||
            !mpEffectsManager->CreateEffect(kEffectID, kEffectsVariants[kind], &made) || !made)
            return;
        effect.Attach(made);
        // Position and level are set before the start, so the effect does not begin at a default
        // place or strength.
        _PlaceBlockEffect(*made, kind, bx, bz);
        made->SetParameter(parameter, &level, 1);
        made->Start(0);
        return;
    }
    if (!effect)
        return;
    // Stopped while the slot still holds it; after the reset there is no pointer left to stop it
    // by.
    if (effect->IsRunning())
        effect->Stop(0);
    effect.Reset();
}

void cVYRPollutionSimulator::_PlaceBlockEffect(cIVYREffect& effect, Uint32 kind, Sint32 bx,
                                               Sint32 bz) const
{
    const Float32 cellX = mpCity ? mpCity->GetCellSizeX() : 16.0f;
    const Float32 cellZ = mpCity ? mpCity->GetCellSizeZ() : 16.0f;
    const Sint32 width = VYRPollutionTruncate<Sint32>(kBlockSize * cellX);
    const Sint32 depth = VYRPollutionTruncate<Sint32>(kBlockSize * cellZ);
    const Float32 cornerX = cellX * static_cast<Float32>(kBlockSize * bx);
    const Float32 cornerZ = cellZ * static_cast<Float32>(kBlockSize * bz);
    cVYRModelTransform transform;
    transform.serial = 1;
    transform.kind = cVYRModelTransform::kTranslationSet;
    if (kind == 1)
    {
        // Water drifts about the block's corner.
        cPXMersenneTwister& random = EffectRandom();
        // The offset reaches up to a quarter of the block's size to either side: a width of 128
        // gives -32 to 32. The height is not set here and keeps the transform's initial value.
        transform.translation[0] =
            cornerX + static_cast<Float32>(random.RangeDouble(-(width / 4), width / 4));
        transform.translation[2] =
            cornerZ + static_cast<Float32>(random.RangeDouble(-(depth / 4), depth / 4));
    }
    else
    {
        const Float32 x = cornerX + static_cast<Float32>(width / 2);
        const Float32 z = cornerZ + static_cast<Float32>(depth / 2);
        const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        transform.translation[0] = x;
        transform.translation[1] = (terrain ? terrain->GetAltitude(x, z) : 0.0f) +
                                   (kind == 3 ? kEffectsRadiationLift : 0.0f);
        transform.translation[2] = z;
    }
    effect.SetTransform(transform);
}

void cVYRPollutionSimulator::AddRadiation(const Float32 (&position)[3], Float32 centreValue,
                                          Float32 radius)
{
    cIVYRZurGridSint16* grid = mpEmissionGrids[3].get();
    Sint32 gridX = 0;
    Sint32 gridZ = 0;
    // The negated comparison also refuses a NaN radius. A negative centre value is let through;
    // only 0 is turned away.
    if (!(radius > 0.0f) || centreValue == 0.0f || !grid ||
        !_GridCellOf(*grid, position[0], position[2], gridX, gridZ))
        return;
    VYRGridAddRadial(grid->GetRows(), grid->GetWidth(), grid->GetHeight(), gridX, gridZ, radius,
                     centreValue, 0.0f);
    // The rebuild comes before the message, so receivers find the effects and highest values
    // already updated.
    RebuildEffects();
    SendGameMessage(kVYRMessagePollutionRadiationChange);
}

Sint32 cVYRPollutionSimulator::GetLevel(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) const
{
    if (x1 < x0 || z1 < z0)
        return 0;
    // Without a city both loops are empty and the result is the curve's value at 0.
    const Sint32 width = mpCity ? mpCity->GetCellCountX() : 0;
    const Sint32 height = mpCity ? mpCity->GetCellCountZ() : 0;
    // Cells beyond the city hold no garbage; the loops keep to the city.
    Uint64 sum = 0;
    for (Sint32 x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
        for (Sint32 z = std::max(z0, 0); z <= std::min(z1, height - 1); ++z)
        {
            Sint32 garbage = 0;
            GetGarbage(x, z, garbage);
            sum += static_cast<Uint64>(garbage);
        }
    // The area is that of the whole rectangle, bounds included, so parts beyond the city dilute
    // the average: x -2 to 1 and z 0 to 3 make 16 cells, and the 8 inside with 100 each average
    // 50. Widening to 64 bits first keeps the spans from overflowing.
    const Uint64 area = static_cast<Uint64>(static_cast<Sint64>(x1) - x0 + 1) *
                        static_cast<Uint64>(static_cast<Sint64>(z1) - z0 + 1);
    const Float32 average = static_cast<Float32>(sum / area);
    return VYRPollutionRound<Sint32>(VYRPollutionEvaluate(
        SharedCurve(kPropLevelCurve), average / static_cast<Float32>(kMaxCellValue)));
}
