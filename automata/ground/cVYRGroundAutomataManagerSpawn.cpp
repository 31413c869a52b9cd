// Trips spawned and despawned per network piece: each piece's running count of automata is held
// near the target that its trips give.
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"

#include <cmath>
#include <vector>

namespace
{

// The trip kind asked of the traffic simulator for automaton classes 1 and 2.
constexpr Uint32 kSpawnTripKind[3] = {0, 1, 0};

struct sSpawnKind
{
    Uint32 kind = 0;
    Float32 weights[4][4] = {};
    Float32 sum = 0.0f;
};

} // namespace

Uint32 cVYRGroundAutomataManager::GetCellSpawnMode(Sint32 x, Sint32 z) const
{
    return GetWatchAreaMembership(x, z);
}

Float32 cVYRGroundAutomataManager::GetKindWeight(Uint32 kind) const
{
    return static_cast<Float32>(GetLayerWeight(kind));
}

bool cVYRGroundAutomataManager::HasSpawnPlace(cIVYRNetworkOccupant* piece, Uint32 automatonClass,
                                              Uint8 row, Uint8 column) const
{
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    return info && info->CountPaths(GetLayerTransportType(automatonClass), row, column) > 0;
}

void cVYRGroundAutomataManager::SpawnForOccupant(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece*,
                                                 Uint32 kind, Uint8 row, Uint8 column, Float32)
{
    // The draw has decided already: no path timer holds it back.
    _SpawnOnPath(piece, kind, 0.0f, row, column, 0.0f, true);
}

void cVYRGroundAutomataManager::DespawnForOccupant(cVYRTrafficMapPiece* record,
                                                   Uint32 automatonClass)
{
    RemoveRandomAutomaton(record, GetLayerTransportType(automatonClass));
}

void cVYRGroundAutomataManager::SpawnOnPieceByKind(cIVYRNetworkOccupant* piece,
                                                   cVYRTrafficMapPiece* record, Sint32 x, Sint32 z,
                                                   Float32 dt)
{
    cIVYRTrafficNetworkMap* map = _Map();
    const Uint32 mode = GetCellSpawnMode(x, z);
    if (!piece || !record || !map || mode == 3)
        return;
    const Float32 s = dt * 0.001f;
    const bool driving = IsDriveToolActive();
    for (Uint32 automatonClass = 1; automatonClass <= 2; ++automatonClass)
    {
        const Sint32 key = FindNetworkType(*record, automatonClass);
        if (key < 0)
            continue;
        Float32* average = map->GetPieceRecordValue(piece, static_cast<Sint32>(automatonClass));
        const Uint16* count = map->GetPieceRecordCount(piece, static_cast<Sint32>(automatonClass));
        if (!average || !count)
            continue;
        *average = (static_cast<Float32>(*count) * s + *average) / (s + 1.0f);
        std::vector<sSpawnKind> kinds;
        Float32 total = 0.0f;
        for (const sSpawnLayer& layer : mSpawnLayers)
        {
            if (layer.layer == 8 || KindToCategory(layer.layer) != automatonClass)
                continue;
            sSpawnKind& entry = kinds.emplace_back();
            entry.kind = layer.layer;
            Float32 weight = GetKindWeight(layer.layer);
            if (layer.layer == 2)
                weight *= mKindTwoFactor;
            BuildTurnWeights(piece, record, layer.layer, weight, entry.weights);
            for (const auto& row : entry.weights)
                for (const Float32 w : row)
                    entry.sum += w;
            total += entry.sum;
        }
        if (kinds.empty() && !driving)
            continue;
        const Float32 rate =
            mTrafficSimulator
                ? mTrafficSimulator->GetCellTripRate(kSpawnTripKind[automatonClass], x, z)
                : 0.0f;
        // A rate of 0, or one that is not a number, would make the ratio meaningless.
        if (rate == 0.0f || !std::isfinite(rate))
            continue;
        sVYRSpawnStatistics& statistics = VYRGetGroundTuning().GetSpawnStatistics(key);
        const Float32 target = driving ? mDriveTarget : statistics.curve.Evaluate(total / rate);
        if (*average <= target || (mode & 2))
        {
            // Comparisons with a NaN tuning value are false: such a record never spawns.
            // Nothing says when the statistics count an occupant as blocked, so none is.
            // Without kinds the total is 0: only the search for a place below remains.
            if (!(target > 0.0f) || (!kinds.empty() && !(total > 0.01f)) || (mode & 1) ||
                !(*average / target < statistics.spawnRatioLimit) ||
                !(mRandom.NextDouble() < statistics.spawnProbability))
                continue;
            if (kinds.empty())
            {
                // Only while the player drives: the first place the piece offers.
                for (Uint8 i = 0; i < 16; ++i)
                    if (HasSpawnPlace(piece, automatonClass, i / 4, i % 4))
                    {
                        SpawnForOccupant(piece, record, 1, i / 4, i % 4, 0.0f);
                        break;
                    }
                continue;
            }
            Float32 r = static_cast<Float32>(mRandom.RangeDouble(0.01, total));
            const sSpawnKind* chosen = &kinds.back();
            for (const sSpawnKind& entry : kinds)
                if ((r -= entry.sum) <= 0.0f)
                {
                    chosen = &entry;
                    break;
                }
            r = static_cast<Float32>(mRandom.RangeDouble(0.0, chosen->sum));
            Uint8 row = 3;
            Uint8 column = 3;
            for (Uint8 i = 0; i < 16; ++i)
                if ((r -= chosen->weights[i / 4][i % 4]) <= 0.0f)
                {
                    row = i / 4;
                    column = i % 4;
                    break;
                }
            SpawnForOccupant(piece, record, chosen->kind, row, column,
                             chosen->weights[row][column]);
        }
        else if ((target == 0.0f || *average / target > statistics.despawnRatioMargin + 1.0f) &&
                 mRandom.NextDouble() < statistics.despawnProbability)
            DespawnForOccupant(record, automatonClass);
    }
}
