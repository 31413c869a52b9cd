// Reads arbitrary bytes as a regional city's record and builds the connections at the city's
// edges from the points it holds, as a loaded city does once its terrain is reconciled, over a
// city of 16 cells a side with the neighbours simulator and the occupant manager of the game.
// The bytes after the record lay network pieces, three bytes each: the cell (x in the low half of
// the byte, z in the high), the network type, and the sides (bits 0-3) the piece runs on across.
// Whatever the points, every cell handed to a network tool, the demolition or the zones lies in
// the city, and the points are used up.
#include "city/cVYRCity.h"
#include "city/cVYRDemolition.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRZoneManager.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "region/cVYRRegionalCity.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/neighbours/cVYRNeighborsSimulator.h"
#include "tests/city/DirectorCOM.h"
#include "tests/resdb/PersistObjects.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace
{

constexpr Sint32 kEdgeCells = 16;
constexpr size_t kEdgePieceCount = 64;

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool _InCity(Sint32 x, Sint32 z)
{
    return x >= 0 && x < kEdgeCells && z >= 0 && z < kEdgeCells;
}

void _CheckCells(const cPXRectBitGrid* cells)
{
    _Check(cells != nullptr);
    const KWRect& r = cells->GetRect();
    _Check(_InCity(r.left, r.top) && _InCity(r.right, r.bottom));
}

// Checks the cells it is asked to build between and builds nothing: laying the network is the
// placement target's concern.
class cEdgeCheckingTool final : public cVYRNetworkPlacementTool
{
public:
    using cVYRNetworkPlacementTool::cVYRNetworkPlacementTool;
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++mRefs; }
    Uint32 Release() override
    {
        if (mRefs > 1)
            return --mRefs;
        delete this;
        return 0;
    }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool PlaceBetween(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32,
                      cIVYRNetworkPlacementTool*, bool, Sint32) override
    {
        _Check(_InCity(x1, z1) && _InCity(x2, z2));
        return true;
    }

private:
    Uint32 mRefs = 0;
};

class cEdgeNetworks final : public cVYRNetworkManager
{
protected:
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        return new cEdgeCheckingTool(type);
    }
};

class cEdgeDemolition final : public cVYRDemolition
{
public:
    bool DemolishCells(bool, const cPXRectBitGrid* cells, Uint32, Uint32, bool,
                       cIVYROccupantFilter*, Sint64*, cVYROccupantSet*, cIVYROccupant*, Uint32,
                       Uint32) override
    {
        _CheckCells(cells);
        return true;
    }
};

class cEdgeZones final : public cVYRZoneManager
{
public:
    bool PlaceZone(cPXRectBitGrid& cells, Uint32, bool, bool, bool, bool, bool, Sint64*, Sint32*,
                   std::set<cIVYRLot*>*) override
    {
        _CheckCells(&cells);
        return true;
    }
};

class cEdgeCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return subsystems[which];
    }
    cIVYRCitySubsystem* subsystems[kVYRCitySubsystemCount] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The record's neighbour connections are made by their class ids; the network manager
    // makes its tools only where it can listen for messages.
    static cVYRDirectorCOM com;
    KWSetCOM(&com);
    static cKWFrameWork frameWork;
    static cKWRefPtr<cKWMessageServer> messages = []
    {
        cKWRefPtr<cKWMessageServer> made(new cKWMessageServer());
        KWSetFrameWork(&frameWork);
        if (!frameWork.AddSystemService(made))
            std::abort();
        return made;
    }();
    cKWRefPtr<cVYRRegionalCity> regional(static_cast<cVYRRegionalCity*>(
        static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), data[0] & 1));
    if (!regional->Read(*in))
        return 0;
    const size_t piecesAt = 1 + in->position;

    cKWRefPtr<cEdgeCity> city(new cEdgeCity());
    city->SetCitySize(kEdgeCells * 16.0f, kEdgeCells * 16.0f);
    cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
    occupants->SetSize(kEdgeCells * 16.0f, kEdgeCells * 16.0f);
    occupants->Init();
    cKWRefPtr<cVYRNeighborsSimulator> neighbors(new cVYRNeighborsSimulator());
    cKWRefPtr<cEdgeNetworks> networks(new cEdgeNetworks());
    networks->Init();
    cKWRefPtr<cEdgeDemolition> demolition(new cEdgeDemolition());
    cKWRefPtr<cEdgeZones> zones(new cEdgeZones());
    cIVYRCitySubsystem** s = city->subsystems;
    s[kVYRSubsystemOccupantManager] = occupants;
    s[kVYRSubsystemNeighborsSimulator] = neighbors;
    s[kVYRSubsystemNetworkManager] = static_cast<cIVYRNetworkManager*>(networks.get());
    s[kVYRSubsystemDemolition] = demolition;
    s[kVYRSubsystemZoneManager] = zones;

    std::vector<cKWRefPtr<cVYRNetworkOccupant>> pieces;
    for (size_t at = piecesAt; at + 3 <= size && pieces.size() < kEdgePieceCount; at += 3)
    {
        const Float32 x = Float32(data[at] & 0xf) * 16.0f;
        const Float32 z = Float32(data[at] >> 4) * 16.0f;
        const Uint8 type = Uint8(data[at + 1] % kVYRNetworkTypeCount);
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        _Check(piece->InitWithCorners(
            {{x, 0, z}, {x, 0, z + 16}, {x + 16, 0, z + 16}, {x + 16, 0, z}}));
        piece->SetFlags(VYRNetworkTypeBit(type));
        Uint32 word = 0;
        for (Uint32 side = 0; side < 4; ++side)
            if (data[at + 2] & (1u << side))
                word |= 0x04u << (8 * side);
        piece->SetEdgeWord(type, word);
        if (occupants->InsertOccupant(piece, 0))
            pieces.push_back(piece);
    }

    regional->BuildEdgeConnections(city);
    _Check(regional->GetConnectionPoints().empty());

    for (const cKWRefPtr<cVYRNetworkOccupant>& piece : pieces)
        occupants->RemoveOccupant(piece, true, 0);
    networks->Shutdown();
    // What the build posted has no one left to hear it.
    messages->ProcessQueue(~0u);
    occupants->Shutdown();
    regional->Shutdown();
    std::fill(std::begin(city->subsystems), std::end(city->subsystems), nullptr);
    return 0;
}
