// Reads arbitrary bytes as a "VYRPATHS" path set, its first byte choosing the traffic side, then
// places, clips and queries what was read. A set that reads must hold only finite points of
// stored types and sides.
#include "automata/paths/cVYRPathInfo.h"
#include "util/cKWRefPtr.h"

#include <cmath>
#include <cstdint>

namespace
{

// A rotated, mirrored piece on a sloping surface.
class cFuzzPathOwner final : public cIVYRPathOwner
{
public:
    Uint32 GetRotation() const override { return 3; }
    bool IsFlipped() const override { return true; }
    void GetPosition(Float32 (&position)[3]) const override
    {
        position[0] = 24;
        position[1] = 2;
        position[2] = -40;
    }
    // The slope is independent of the owner's own height: at its position (24, -40) the surface is
    // 2.4 + 2 = 4.4, while GetPosition gives 2. Placing therefore meets a surface that differs
    // from the piece's level.
    Float32 GetHeightAt(Float32 x, Float32 z) const override { return 0.1f * x - 0.05f * z; }
    void AdjustPathPoint(cVYRPathPoint&) const override {}
    void GetCellCentre(Float32& x, Float32& z) const override
    {
        x = 24;
        z = -40;
    }
    // Both corners are equal, so the piece covers a single cell.
    void GetCellRect(Sint32 (&rect)[4]) const override
    {
        rect[0] = rect[2] = 1;
        rect[1] = rect[3] = -3;
    }
    // All four low bits are set here, and the one-way sides below are bits 0 and 2, a subset of
    // them.
    Uint8 GetRoadSides(Uint32) const override { return 0x0f; }
    Uint8 GetOneWaySides(Uint32) const override { return 0x05; }
    Uint8 GetOneWayFlags() const override { return 0x22; }
    void AddPathConnection(Uint32, Uint8, Uint8) override {}
    cIVYRPathInfo* GetWorldPathInfo() override { return nullptr; }
};

// Rejects NaN as well as both infinities in each coordinate.
bool _FuzzFinite(const cVYRPathPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte is read as the side selector below, so an empty input has to leave here.
    if (size == 0)
        return 0;
    const cKWRefPtr<cVYRPathInfo> info = new cVYRPathInfo;
    // Only the lowest bit of the first byte counts: 0x30 passes true and 0x31 passes false. Text
    // that is refused ends the run without being a failure.
    if (!VYRReadPathInfoText(*info, reinterpret_cast<const char*>(data) + 1, size - 1,
                             (data[0] & 1) == 0))
        return 0;
    for (const auto& [key, record] : info->GetPathMap())
    {
        const Uint32 type = VYRPathKeyType(key);
        const Uint8 entry = VYRPathKeyEntry(key), exit = VYRPathKeyExit(key);
        // An entry or exit is either a side from 0 to 3 or the special value 255. A record without
        // points is a failure too, so the queries below can rely on each path having at least one.
        if (type < 1 || type > 7 || (entry > 3 && entry != 255) || (exit > 3 && exit != 255) ||
            record.points.empty() || !std::isfinite(record.length))
            __builtin_trap();
        for (const cVYRPathPoint& p : record.points)
            if (!_FuzzFinite(p))
                __builtin_trap();
    }
    cFuzzPathOwner owner;
    cKWRefPtr<cIVYRPathInfo> placed;
    placed.Attach(info->CreatePlaced(owner));
    // These steps work on the placed copy with the same owner that placed it; the set that was
    // read stays the source for the clipping and queries below.
    placed->ApplyOneWayRules(owner);
    placed->ValidateEndpoints(owner);
    placed->ReportConnections(owner);
    const Float32 rect[4] = {-8, -8, 8, 8};
    cKWRefPtr<cIVYRPathInfo> clipped;
    clipped.Attach(info->CreateClipped(1, 0, -1, rect));
    const cVYRPathPoint origin{0, 0, 0};
    // Types 0 and 8 lie just outside the range checked above, so the queries must also cope with
    // types that no path in the set has.
    for (Uint32 type = 0; type <= 8; ++type)
    {
        info->FindNearestPath(type, 255, 255, origin, nullptr, nullptr);
        info->FindMiddlePath(type, 0, 2);
        info->HasStopPoints(type);
        // The point is both input and result, so it is set back to the origin for each type.
        cVYRPathPoint out = origin;
        info->ProjectOntoNearestPath(out, type, nullptr);
        info->FindFarthestMidpoint(type, origin, out, nullptr);
    }
    // The keys come from the clipped set itself, so each query names a path that exists there. If
    // clipping left nothing, the loop does not run.
    for (const auto& [key, record] : clipped->GetPathMap())
    {
        cVYRPathPoint out;
        clipped->FindCrossing(key, origin, {0, 0, 1}, 0.5f, out, nullptr, nullptr);
        clipped->GetRandomPointOnPath(key, out);
        Sint32 vertex = 0;
        clipped->FindNextVertex(record.points, origin, out, vertex);
    }
    return 0;
}
