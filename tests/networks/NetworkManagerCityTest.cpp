/*
 * Runs the network manager against the shipped piece class and one subclass of it, filed in a real
 * occupant manager, so ground checks and saves see true piece geometry. Place shapes a piece, sets
 * its flags, inserts it and keeps a reference in placed; PlaceMade first obtains the piece from
 * the COM director. The tests run the message queue after placing or removing, before they look at
 * what the manager has recorded.
 */
#include "city/cVYRCOMDirector.h"
#include "framework/cKWMessage.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "tests/networks/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A piece of the pre-built kind, which the manager keeps on its list; it saves as a plain piece.
class cTrackedCityNetworkPiece : public cVYRNetworkOccupant
{
public:
    bool IsPreBuiltModelKind() const override { return true; }
};

// The city's occupant manager and network manager over real pieces made by class id.
class NetworkManagerCity : public cRecordingNetworkManagerTest
{
protected:
    // Pieces leave the city while placed still holds them. The queue then runs before the piece
    // statics and the base fixture come down, so nothing left in it outlives them.
    void TearDown() override
    {
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        placed.clear();
        messages->ProcessQueue(1000);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        cRecordingNetworkManagerTest::TearDown();
    }

    // Files the piece flat over its cell at the height, with the network type bits.
    cIVYRNetworkOccupant& Place(cKWRefPtr<cIVYRNetworkOccupant> piece, Sint32 x, Sint32 z,
                                Float32 y, Uint32 types)
    {
        // A cell is 16 units wide: cell (10, 11) gets corners from x 160 to 176 and z 176 to 192.
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, y, z0}, {x0, y, z0 + 16}, {x0 + 16, y, z0 + 16}, {x0 + 16, y, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        piece->SetFlags(types);
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        placed.push_back(piece);
        return *piece;
    }
    cIVYRNetworkOccupant& PlaceMade(Sint32 x, Sint32 z, Float32 y, Uint32 types)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRNetworkOccupantCID,
                                                       kVYRNetworkOccupantIID, piece.AsPPVoid()));
        return Place(piece, x, z, y, types);
    }
    void Remove(cIVYRNetworkOccupant& piece)
    {
        // The reference in placed may be the last one, so the caller must not use the piece
        // afterwards.
        occupants->RemoveOccupant(piece.AsOccupant(), true, 0);
        std::erase_if(placed, [&piece](const cKWRefPtr<cIVYRNetworkOccupant>& held)
                      { return held.get() == &piece; });
        messages->ProcessQueue(1000);
    }
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> placed;
};

constexpr Uint32 kCityRoad = 1u << kVYRNetworkRoad;
constexpr Uint32 kCityPipe = 1u << kVYRNetworkPipe;

} // namespace

TEST_F(NetworkManagerCity, ATerrainChangeDemolishesThePiecesNoLongerOnTheGround)
{
    PlaceMade(10, 10, 0.0f, kCityRoad);
    PlaceMade(11, 10, 2.0f, kCityRoad);
    PlaceMade(12, 10, 2.5f, kCityRoad);
    PlaceMade(10, 11, 0.0f, kCityPipe);
    PlaceMade(30, 30, 0.0f, kCityRoad);
    messages->ProcessQueue(1000);
    terrain.altitude = 2.0f;
    cKWRefPtr<cKWMessage> change(new cKWMessage(kVYRMessageTerrainHeightsChanged));
    // Each word packs first and last cell, here x 11 to 12 and z 11 to 11. The check starts one
    // cell earlier, so it covers x 10 to 12 and z 10 to 11.
    change->SetData(1, (11u << 16) | 12u);
    change->SetData(2, (11u << 16) | 11u);
    change->SetData(4, 3);
    networks->DoMessage(change);
    // With the ground at 2.0, the road at 2.0 stays, the one at 2.5 is above it and those at 0.0
    // are below. The road at (30, 30) lies outside the rectangle.
    EXPECT_EQ(ToolLog("demolish"),
              (std::vector<std::string>{"Road demolish 10,10 12,10", "Pipe demolish 10,11"}));
}

TEST_F(NetworkManagerCity, KeepsTheInsertedPreBuiltPiecesAndReloadsThemFromASave)
{
    cIVYRNetworkOccupant& tracked = Place(
        cKWRefPtr<cIVYRNetworkOccupant>(new cTrackedCityNetworkPiece()), 3, 4, 0.0f, kCityRoad);
    cIVYRNetworkOccupant& plain = PlaceMade(5, 4, 0.0f, kCityRoad);
    messages->ProcessQueue(1000);
    ASSERT_EQ(networks->GetTrackedPieces().size(), 1u);
    EXPECT_EQ(networks->GetTrackedPieces()[0].get(), &tracked);
    // This piece was never on the list, so its removal must leave the other entry alone.
    Remove(plain);
    ASSERT_EQ(networks->GetTrackedPieces().size(), 1u);

    cKWRefPtr<cVYRNetworkManager> loaded =
        SaveAndLoad(cKWPersistResourceKey(0x7e5d0211, 0x7e5d0212, 1));
    ASSERT_TRUE(loaded);
    const auto& reloaded = loaded->GetTrackedPieces();
    ASSERT_EQ(reloaded.size(), 1u);
    ASSERT_TRUE(reloaded[0]);
    // Loading makes a new piece, so its cell and network type must have come through the save.
    EXPECT_NE(reloaded[0].get(), &tracked);
    Sint32 x = 0;
    Sint32 z = 0;
    reloaded[0]->GetCell(x, z);
    EXPECT_EQ(std::vector<Sint32>({x, z}), std::vector<Sint32>({3, 4}));
    EXPECT_TRUE(reloaded[0]->CarriesNetworkType(kVYRNetworkRoad));

    Remove(tracked);
    EXPECT_TRUE(networks->GetTrackedPieces().empty());
}
