// Reads arbitrary bytes as a stored trip, as a saved city holds it, and draws its routes the way
// the traffic query shows them, over a small city of 16 cells a side whose ground rises along x,
// with pieces of every network type on rows 2 to 5 whose lanes the lines follow.
// Whatever the steps, codes and sides, the lines stay over the city or at the trip's own ends,
// every point is a number, and the mode mask names only travel modes.
#include "automata/paths/cVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "gameui/query/cVYRQueryTool.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/city/StandIn.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/terrain/cTestTerrain.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

constexpr Sint32 kPolylineCells = 16;
constexpr Float32 kPolylineCellSize = 16.0f;

class cPolylineCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemTerrain             ? terrain
               : which == kVYRSubsystemTrafficNetworkMap ? network
                                                         : nullptr;
    }
    cIVYRCitySubsystem* terrain = nullptr;
    cIVYRCitySubsystem* network = nullptr;
};

// A piece of every network type whose lanes of every set join each side to each other one
// through the cell's centre.
class cPolylinePiece final : public cTestNetworkOccupant
{
public:
    cPolylinePiece(Sint32 x, Sint32 z) : cellX(x), cellZ(z)
    {
        const Float32 cx = (static_cast<Float32>(x) + 0.5f) * kPolylineCellSize;
        const Float32 cz = (static_cast<Float32>(z) + 0.5f) * kPolylineCellSize;
        const Float32 half = kPolylineCellSize * 0.5f;
        const cVYRPathPoint sides[4] = {
            {cx - half, 0, cz}, {cx, 0, cz - half}, {cx + half, 0, cz}, {cx, 0, cz + half}};
        for (Uint32 set = 1; set <= 7; ++set)
            for (Uint8 from = 0; from < 4; ++from)
                for (Uint8 to = 0; to < 4; ++to)
                    if (from != to)
                        if (cVYRPathRecord* lane = info->AddPathByParts(set, from, to, 0))
                        {
                            lane->points = {sides[from], {cx, 0, cz}, sides[to]};
                            VYRComputePathLength(*lane);
                        }
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool HasAllFlags(Uint32 mask) const override { return (0x1fffu & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (0x1fffu & mask) != 0; }
    cIVYRPathInfo* GetPathInfo() override { return info.get(); }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0.0f; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = cellX;
        z = cellZ;
    }
    Sint64 GetOwnerValue() const override { return 0; }
    bool IsInserted() const override { return true; }
    Sint32 cellX;
    Sint32 cellZ;
    cKWRefPtr<cVYRPathInfo> info{new cVYRPathInfo};
    Uint32 refs = 0;
};

class cPolylineTerrain final : public cStandIn<cTestTerrain>
{
public:
    Uint32 GetCellCountX() const override { return kPolylineCells; }
    Uint32 GetCellCountZ() const override { return kPolylineCells; }
    Float32 GetAltitude(Float32 x, Float32) const override { return x / kPolylineCellSize; }
    Float32 GetSeaLevel() const override { return 2.0f; }
};

void _PolylineCheck(bool condition)
{
    if (!condition)
        std::abort();
}

struct sPolylineWorld
{
    sPolylineWorld()
    {
        city->terrain = &terrain;
        city->SetCitySize(kPolylineCells * kPolylineCellSize, kPolylineCells * kPolylineCellSize);
        SetVYRCity(city.get());
        CacheCitySubsystems();
        _PolylineCheck(network->Init());
        for (Sint32 z = 2; z <= 5; ++z)
            for (Sint32 x = 0; x < kPolylineCells; ++x)
            {
                pieces.push_back(std::make_unique<cPolylinePiece>(x, z));
                _PolylineCheck(network->InsertCellRecord(x, z, pieces.back().get()));
            }
        city->network = static_cast<cIVYRTrafficNetworkMap*>(network.get());
        CacheCitySubsystems();
        tool = new cVYRQueryTool(1, 50);
        // No source lies at the far corner's cell: the display starts empty.
        const Sint32 nowhere[4] = {kPolylineCells - 1, kPolylineCells - 1, kPolylineCells - 1,
                                   kPolylineCells - 1};
        tool->RebuildRouteOverlay(nowhere);
    }
    cKWRefPtr<cPolylineCity> city{new cPolylineCity()};
    cPolylineTerrain terrain;
    std::vector<std::unique_ptr<cPolylinePiece>> pieces;
    cKWRefPtr<cVYRTrafficNetworkMap> network{new cVYRTrafficNetworkMap()};
    cKWRefPtr<cVYRQueryTool> tool;
};

} // namespace

// Bytes 0-7: flags, destination x and z, trips, kind mask (two bytes), the choice of list and
// the length of the way out; the rest is the way out and then the way back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > 4096)
        return 0;
    static sPolylineWorld world;
    cVYRCellOverlay* overlay = world.tool->GetRouteOverlay();
    _PolylineCheck(overlay != nullptr);
    overlay->Clear();
    sVYRTripRequest trip;
    trip.flags = data[0];
    trip.destX = static_cast<Sint8>(data[1]);
    trip.destZ = static_cast<Sint8>(data[2]);
    trip.needed = data[3] * 1000u;
    const Uint32 kinds = (data[4] | (data[5] << 8)) | ((data[6] & 0x80) ? 0x80000000u : 0u);
    const bool useSecond = data[6] & 1;
    const size_t outLength = std::min<size_t>(data[7], size - 8);
    trip.route.assign(data + 8, data + 8 + outLength);
    trip.returnRoute.assign(data + 8 + outLength, data + size);

    _PolylineCheck((cVYRQueryTool::PathModeMask(trip, useSecond) & ~0x1ffu) == 0);
    const Sint32 source[4] = {2, 3, 4, 5};
    const Float32 centre[3] = {56.0f, 0.0f, 72.0f};
    world.tool->BuildRoutePolyline(source, trip, centre, useSecond, kinds);
    const Float32 limit = kPolylineCells * kPolylineCellSize;
    for (const cVYRCellOverlay::sPath& path : overlay->GetPaths())
        for (const Vec3& point : path.points)
        {
            _PolylineCheck(std::isfinite(point.x) && std::isfinite(point.y) &&
                           std::isfinite(point.z));
            const bool inside =
                point.x >= 0.0f && point.x <= limit && point.z >= 0.0f && point.z <= limit;
            _PolylineCheck(inside);
        }
    return 0;
}
