#pragma once

// The traffic simulator's test city: the real budget, lots whose buildings the occupant manager
// finds by the lot's first cell, its tunables exemplar packed into a file, real network pieces,
// neighbour connections and ordinances that the test fills in.

#include "city/cIVYRPropOccupant.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "tests/simulation/ResidentialFixture.h"
#include "util/cKWVariant.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

constexpr cKWPersistResourceKey kTrafficTunablesKey{0x6534284a, 0xe7e2c2db, 0xc9133286};

// A Bool array property, which the typed setters do not write.
inline void SetTrafficFlags(cIKWPropertyHolder* set, Uint32 id, std::initializer_list<bool> flags)
{
    const std::vector<Uint8> bytes(flags.begin(), flags.end());
    std::unique_ptr<bool[]> values(new bool[bytes.size()]);
    for (size_t i = 0; i < bytes.size(); ++i)
        values[i] = bytes[i] != 0;
    cKWVariant value;
    value.SetBoolArray(values.get(), static_cast<Uint32>(bytes.size()));
    set->AddPropertyValue(id, &value, false);
}

// Every ordinance the test files, in force or not, in id order.
class cTrafficOrdinances : public cOrdinancesInForce
{
public:
    Uint32 GetAllOrdinances(Uint32* ids, Uint32* count) override
    {
        return GetOnOrdinances(ids, count);
    }
    bool IsOrdinanceOn(Uint32 id) override { return on.count(id) != 0; }
};

class cTrafficConnection : public cConnectionStandIn
{
public:
    void GetCell(Sint32& outX, Sint32& outZ) const override
    {
        outX = x;
        outZ = z;
    }
    Sint32 x = 0;
    Sint32 z = 0;
};

class cTrafficNeighbors : public cDealingNeighbors
{
public:
    void GetConnections(cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (auto& connection : connections)
            out.emplace_back(connection.get());
    }
    cIVYRNeighborConnection* FindConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        for (auto& connection : connections)
            if (connection->x == x && connection->z == z && kinds[connection.get()] == kind)
                return connection.get();
        return nullptr;
    }
    std::vector<std::unique_ptr<cTrafficConnection>> connections;
    std::map<cTrafficConnection*, Uint32> kinds;
};

class cTrafficTest : public cCivicTest
{
protected:
    void SetUp() override
    {
        cCivicTest::SetUp();
        city->subsystems[kVYRSubsystemOrdinanceSimulator] = &trafficOrdinances;
        city->subsystems[kVYRSubsystemNeighborsSimulator] = &trafficNeighbors;
        CacheCitySubsystems();
        Budget();
    }
    void TearDown() override
    {
        if (traffic)
            traffic->Shutdown();
        traffic.Reset();
        cCivicTest::TearDown();
    }

    // The tunables exemplar for the next Traffic().
    cIKWPropertyHolder* Tunables()
    {
        if (!tunables)
            tunables = Exemplar(kTrafficTunablesKey, 0);
        return tunables;
    }
    // The simulator over the tunables given so far, initialised.
    cVYRTrafficSimulator& Traffic()
    {
        if (tunables)
        {
            // The new file comes first; what an earlier simulator loaded is not kept.
            manager->PurgeResources();
            Pack(true, "traffic" + std::to_string(++packs) + ".dat");
        }
        tunables = nullptr;
        traffic = new cVYRTrafficSimulator();
        traffic->Init();
        return *traffic;
    }
    bool SendTraffic(Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0, Uint32 word3 = 0)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData1(word1);
        message->SetData2(word2);
        message->SetData3(word3);
        return traffic->DoMessage(message);
    }
    // A real network piece of the types over cell (x, z); a tunnel portal when asked.
    template <typename tPiece = cVYRNetworkOccupant>
    cKWRefPtr<tPiece> Piece(Uint32 typeFlags, Sint32 x, Sint32 z, Float32 height = 0.0f)
    {
        cKWRefPtr<tPiece> piece(new tPiece());
        piece->SetFlags(typeFlags);
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {{x0, height, z0},
                                       {x0, height, z0 + 16},
                                       {x0 + 16, height, z0 + 16},
                                       {x0 + 16, height, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        return piece;
    }
    // The insert or remove message of the piece, sent to the simulator.
    bool SendPiece(cIVYRNetworkOccupant* piece, bool inserted)
    {
        cKWRefPtr<cKWMessage> message =
            KWCreateMessage(inserted ? kVYRMessageInsertOccupant : kVYRMessageRemoveOccupant);
        message->SetDataPointer(1, piece->AsOccupant());
        message->SetData3(kVYROccupantTypeNetwork);
        return traffic->DoMessage(message);
    }
    void SetTransitFunding(Float32 fraction)
    {
        traffic->GetTransitDepartment()->SetFundingFraction(&fraction, 0);
    }

    cTrafficOrdinances trafficOrdinances;
    cTrafficNeighbors trafficNeighbors;
    cIKWPropertyHolder* tunables = nullptr;
    int packs = 0;
    cKWRefPtr<cVYRTrafficSimulator> traffic;
};
