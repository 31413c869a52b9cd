// The traffic lights of the data set's road junctions: the network lot manager places them from
// the data set's own configurations through the real prop manager, and the traffic network map
// takes them into the junction's signal, which sets each light by the approach it faces.

#include "city/cVYRPropManager.h"
#include "networks/rules/VYREdgeWords.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/networks/NetworkLotFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kRoadFlag = 1u << kVYRNetworkRoad;
constexpr Uint32 kCrossingTexture = 0x00001e00;
constexpr Uint32 kJunctionTexture = 0x00000c00;
// A T-junction as its tile rule lays it unturned: joined on -z, +x and +z.
constexpr Uint32 kJunctionEdges = 0x02020200;

std::string SourceText(const std::string& relative)
{
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

} // namespace

class cJunctionLightsTest : public cNetworkLotTest
{
protected:
    void SetUp() override
    {
        cNetworkLotTest::SetUp();
        // The data set's light and its junctions' network lots, as the game's packed file
        // holds them.
        segment->InitDefault();
        segment->SetPath(cPXString(PathOf("lights.dat")));
        ASSERT_TRUE(segment->Open(true, true));
        for (const auto& [key, file] :
             {std::pair{cKWPersistResourceKey{kKWExemplarType, 0x5a4ec000, 0x5a4ec001},
                        "exemplars/props/traffic-light.txt"},
              {{kKWExemplarType, 0x89ac5643, 0x0a4e9201},
               "exemplars/network-lots/crossing-lights.txt"},
              {{kKWExemplarType, 0x89ac5643, 0x0a4e9202},
               "exemplars/network-lots/junction-lights.txt"}})
        {
            const std::string text = SourceText(file);
            ASSERT_FALSE(text.empty()) << file;
            ASSERT_TRUE(segment->WriteRecord(key, text.data(), static_cast<Uint32>(text.size())));
        }
        ASSERT_TRUE(manager->AddSegment(segment));
        cVYRPropManager::ClearCatalogues();
        city->subsystems[kVYRSubsystemPropManager] =
            static_cast<cIVYRPropManager*>(realProps.get());
        // A map started once the city's occupant manager is cached finds the props it holds.
        map->Shutdown();
        map = new cVYRTrafficNetworkMap();
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = map;
        CacheCitySubsystems();
        ASSERT_TRUE(map->Init());
        ASSERT_TRUE(realProps->Init());
        lots->Init();
    }
    void TearDown() override
    {
        realProps->Shutdown();
        cVYRPropManager::ClearCatalogues();
        manager->RemoveSegment(segment);
        segment->Close();
        cNetworkLotTest::TearDown();
    }

    // The lights on the piece's cell, as its signal has taken them, with each approach of the
    // connected ones opened in turn and the others closed: the one light that shows green then,
    // and whether it stands at the corner of that approach's side and the side after it.
    void ExpectALightPerApproach(cLotTestPiece& piece, const std::vector<Uint32>& approaches)
    {
        cVYRTrafficSignal& entry = map->AddJunction(&piece);
        lots->UpdateCell(piece.x, piece.z);
        ASSERT_EQ(entry.waiting.size(), approaches.size());
        for (Uint32 open : approaches)
        {
            SCOPED_TRACE(open);
            for (Uint32 d = 0; d < 4; ++d)
            {
                entry.approach[d].mode = kVYRSignalLight;
                entry.approach[d].phase = d == open ? 1 : 0;
                entry.approach[d].remaining = 10.0f;
            }
            map->ApplySignalStates(&piece, entry, false);
            std::vector<cIVYRPropOccupant*> green;
            for (const cKWRefPtr<cIVYRPropOccupant>& light : entry.waiting)
            {
                EXPECT_NE(light->GetState(), 1) << "no light is amber";
                if (light->GetState() == 0)
                    green.push_back(light.get());
            }
            ASSERT_EQ(green.size(), 1u) << "one light for each approach";
            Float32 position[3] = {};
            green[0]->GetOccupant()->GetPosition(position);
            const Float32 centre[2] = {16.0f * piece.x + 8.0f, 16.0f * piece.z + 8.0f};
            const auto beside = [&](Uint32 side)
            {
                const Float32 offset = position[2 * (side % 2)] - centre[side % 2];
                return side < 2 ? offset < 0.0f : offset > 0.0f;
            };
            EXPECT_TRUE(beside(open) && beside((open + 1) % 4))
                << position[0] << "," << position[2];
        }
        map->RemoveNetworkOccupant(&piece);
    }

    cKWRefPtr<cKWDBSegmentPackedFile> segment{new cKWDBSegmentPackedFile()};
    cKWRefPtr<cVYRPropManager> realProps{new cVYRPropManager()};
};

// Whatever the turn of a crossing, each of its four approaches gets a light that shows its
// signal and stands at the corner of its side.
TEST_F(cJunctionLightsTest, ACrossingHasALightFacingEachApproach)
{
    for (Uint8 rotation = 0; rotation < 4; ++rotation)
    {
        SCOPED_TRACE(int(rotation));
        cLotTestPiece& piece = Piece(20, 20 + rotation * 2, kRoadFlag, kCrossingTexture);
        piece.rotation = rotation;
        ExpectALightPerApproach(piece, {0, 1, 2, 3});
    }
}

// A T-junction's three lights face the three sides that its turn joins, as its tile rules turn
// it, and none faces the side it is closed on.
TEST_F(cJunctionLightsTest, AJunctionHasALightFacingEachSideItJoins)
{
    for (Uint8 rotation = 0; rotation < 4; ++rotation)
    {
        SCOPED_TRACE(int(rotation));
        cLotTestPiece& piece = Piece(30, 20 + rotation * 2, kRoadFlag, kJunctionTexture);
        piece.rotation = rotation;
        const Uint32 edges = RotateEdgeWord(kJunctionEdges, rotation);
        std::vector<Uint32> joined;
        for (Uint32 side = 0; side < 4; ++side)
            if ((edges >> (8 * side)) & 0xff)
                joined.push_back(side);
        ASSERT_EQ(joined.size(), 3u);
        ExpectALightPerApproach(piece, joined);
    }
}
