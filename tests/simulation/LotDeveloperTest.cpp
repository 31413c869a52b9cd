/*
 * Checks the lot developer against a small city, from its start and its saved record to the
 * ground, paint, warnings and business units of its lots. A test usually calls Simulator() and
 * then Developer(), shapes terrain or lots, and makes one call or sends one message. It then reads
 * the result from the lots, the terrain or the recording doubles. The tuning and record tests need
 * no city and work on bare objects. The business unit tests share a further fixture that registers
 * two farms and a factory before the simulator is made.
 */
#include "tests/simulation/LotDeveloperFixture.h"

#include "city/cIVYRBusinessUnit.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cVYRBusinessUnit.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "city/cVYRLotRetainingWallOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

// The ids are arbitrary keys. What matters in the unit tests is the purpose each is registered
// with: 5 for both farms and 7 for the factory.
constexpr Uint32 kFarm = 0x7001;
constexpr Uint32 kOtherFarm = 0x7002;
constexpr Uint32 kFactory = 0x7003;
constexpr Uint32 kFoundation = 0x890b7312;

} // namespace

// ---- Life, messages, tuning and record

TEST_F(cLotDeveloperTest, InitRefusesWithoutWhatItNeedsAndRunsOnce)
{
    const eVYRCitySubsystem required[] = {
        kVYRSubsystemLotManager,      kVYRSubsystemOccupantManager,
        kVYRSubsystemPropManager,     kVYRSubsystemPowerSimulator,
        kVYRSubsystemPlumbingSimulator, kVYRSubsystemFloraSimulator,
        kVYRSubsystemTerrain,         kVYRSubsystemTrafficSimulator,
        kVYRSubsystemSimulator,       kVYRSubsystemBuildingDevelopmentSimulator};
    // The simulator is made first so that every listed slot is filled. Each refusal below then
    // comes from the one slot emptied in that round.
    Simulator();
    for (eVYRCitySubsystem which : required)
    {
        cIVYRCitySubsystem* kept = testCity->subsystems[which];
        testCity->subsystems[which] = nullptr;
        // Emptying the slot is not enough, because the cached pointer would still answer. The
        // cache is refreshed again after the slot is restored, so that the next round lacks just
        // one subsystem.
        CacheCitySubsystems();
        // A new developer each round keeps the state of one refused Init out of the next.
        cKWRefPtr<cVYRLotDeveloper> refused(new cVYRLotDeveloper());
        EXPECT_FALSE(refused->Init()) << which;
        EXPECT_FALSE(refused->IsInitialised()) << which;
        testCity->subsystems[which] = kept;
        CacheCitySubsystems();
    }
    cVYRLotDeveloper& lots = Developer();
    EXPECT_EQ(lots.GetKindId(), 0x6818e5c9u);
    // 65 vertices a side enclose 64 cells of 16 metres, which makes the 1024 metres of the next
    // check.
    EXPECT_EQ(lots.GetVertexCountX(), 65);
    EXPECT_FLOAT_EQ(lots.GetTerrainWidth(), 1024.0f);
    // The subscriptions are keyed by the message target's address. The cast matters, since a class
    // with several bases can have a different address for each of them.
    const auto& subscribed = driver.subscriptions[static_cast<cIKWMessageTarget*>(&lots)];
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0].kind, 4u);
    EXPECT_EQ(subscribed[0].name, "cVYRLotDeveloper");
    EXPECT_EQ(subscribed[0].modeMask, 2u);
    EXPECT_TRUE(lots.Init());
    EXPECT_EQ(driver.subscriptions[static_cast<cIKWMessageTarget*>(&lots)].size(), 1u)
        << "a second Init registers nothing";
    EXPECT_EQ(lots.GetBaseTextureTable().size(), 47u);
    EXPECT_TRUE(lots.Shutdown());
    EXPECT_FALSE(lots.IsInitialised());
    EXPECT_TRUE(lots.GetBaseTextureTable().empty());
    // Asked with count rather than the index operator, which would add an empty entry for the
    // missing key.
    EXPECT_EQ(driver.subscriptions.count(static_cast<cIKWMessageTarget*>(&lots)), 0u);
    // A second Shutdown succeeds as well, so teardown may call it on a developer that a test has
    // already shut down.
    EXPECT_TRUE(lots.Shutdown());
}

TEST_F(cLotDeveloperTest, DemandAndEstablishmentMessages)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    // The values alternate between positive and not, so the flag has to change in both directions
    // and a stale answer would show. Exactly 0 does not count as positive.
    const struct
    {
        Float32 value;
        bool positive;
    } cases[] = {{0.5f, true}, {0.0f, false}, {1.0f, true}, {-2.0f, false}};
    for (const auto& c : cases)
    {
        // The demand changes silently; the developer learns of it from the message that follows,
        // so the order of the two matters.
        demands.Demand(0x22000).value = c.value;
        cKWRefPtr<cKWMessage> changed(new cKWMessage(kMsgTrafficMapChanged));
        EXPECT_TRUE(lots.DoMessage(changed));
        EXPECT_EQ(lots.HasPositiveDemand(), c.positive) << c.value;
    }
    driver.day = 1000;
    cKWRefPtr<cKWMessage> established(new cKWMessage(kVYRMessageCityEstablished));
    lots.DoMessage(established);
    // The review starts 31 days after the city is established: 1000 + 31 = 1031.
    EXPECT_EQ(lots.GetReviewStartDay(), 1031u);
}

TEST_F(cLotDeveloperTest, OccupantMessagesKeepTheBuildingsAndTheUnitReview)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    cAccessLot& lot = AddLot(3, 3, 1, 1);
    cKWRefPtr<cVYRBuildingOccupant> first = Stand(lot, kFarm);
    cKWRefPtr<cVYRBuildingOccupant> second = Stand(AddLot(5, 5, 1, 1), kFarm);
    // Sends the message by hand: data slot 3 carries the occupant's type and object slot 2 the
    // occupant. Stand files its building with the occupant manager, yet the developer's list is
    // still empty until these messages come.
    const auto tell = [&](Uint32 type, cIVYROccupant* occupant, Uint32 occupantType)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(3, occupantType);
        message->SetObject(2, occupant);
        lots.DoMessage(message);
    };
    // The occupant is a building but the message calls it a prop. The developer goes by the type
    // in the message and leaves its list alone.
    tell(kVYRMessageInsertOccupant, first->GetOccupant(), kVYROccupantTypeProp);
    EXPECT_TRUE(lots.GetBuildings().empty()) << "another type changes nothing";
    tell(kVYRMessageInsertOccupant, first->GetOccupant(), kVYROccupantTypeBuilding);
    tell(kVYRMessageInsertOccupant, second->GetOccupant(), kVYROccupantTypeBuilding);
    ASSERT_EQ(lots.GetBuildings().size(), 2u);
    tell(kVYRMessageRemoveOccupant, first->GetOccupant(), kVYROccupantTypeBuilding);
    ASSERT_EQ(lots.GetBuildings().size(), 1u);
    // The remaining entry must be the second building, which shows that the removal went by
    // identity and did not just shorten the list.
    EXPECT_EQ(lots.GetBuildings()[0], second.get());
}

// A lot keeps its answers to whether it reaches a road, and a city opened from its file asks
// afresh: a lot that changes state, and a network piece laid or taken away, have the lots around
// them ask again, so that a back lot reaches the road through a neighbour once that is built.
TEST_F(cLotDeveloperTest, LotsAskAgainForTheRoadWhenANeighbourOrAPieceBesideThemChanges)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    // Three lots stand in a row on cells 3, 4 and 5. The corner lot at (5, 4) touches the middle
    // one at (4, 3) only diagonally, and the far one is out of reach.
    cAccessLot& west = AddLot(3, 3, 1, 1, 0, 7);
    cAccessLot& middle = AddLot(4, 3, 1, 1, 0, 7);
    cAccessLot& east = AddLot(5, 3, 1, 1, 0, 7);
    cAccessLot& corner = AddLot(5, 4, 1, 1, 0, 7);
    cAccessLot& far = AddLot(9, 9, 1, 1, 0, 7);
    const auto refreshes = [&]
    {
        return std::vector<int>{west.refreshes, middle.refreshes, east.refreshes, corner.refreshes,
                                far.refreshes};
    };
    cKWRefPtr<cKWMessage> built(new cKWMessage(kMessageStateChanged));
    // Data slot 1 holds the old state and slot 2 the new one.
    built->SetData(1, kVYRLotStateEmpty);
    built->SetData(2, kVYRLotStateConstructing);
    built->SetObject(2, static_cast<cIVYRLot*>(&middle));
    lots.DoMessage(built);
    // The lot that changed is not asked again itself, while the diagonal neighbour is.
    EXPECT_EQ(refreshes(), (std::vector<int>{1, 0, 1, 1, 0})) << "the lots around the built one";

    cKWRefPtr<cVYRPipeOccupant> piece(static_cast<cVYRPipeOccupant*>(
        static_cast<cIVYRNetworkOccupant*>(cVYRPipeOccupant::Create())));
    // In metres this is x 144 to 160 and z 128 to 144, which is cell (9, 8), directly beside the
    // far lot on (9, 9) and away from the other four.
    const Float32 corners[4][3] = {
        {144, 100, 128}, {144, 100, 144}, {160, 100, 144}, {160, 100, 128}};
    ASSERT_TRUE(piece->InitWithCorners(corners));
    // Laying and removal each cause one refresh, so the far lot goes from 0 to 2. The piece itself
    // is not filed anywhere; the messages alone do it.
    for (Uint32 type : {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant})
    {
        cKWRefPtr<cKWMessage> laid(new cKWMessage(type));
        laid->SetData(3, kVYROccupantTypeNetwork);
        laid->SetObject(2, piece->AsOccupant());
        lots.DoMessage(laid);
    }
    EXPECT_EQ(far.refreshes, 2) << "the lot beside the piece, as it came and as it went";
    EXPECT_EQ(refreshes(), (std::vector<int>{1, 0, 1, 1, 2}));
    piece->Shutdown();
}

TEST(LotDeveloperTuning, ThresholdsComeBackWithEveryExemplar)
{
    cVYRLotDeveloper::sTuning tuning;
    cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
    // One property carries all three thresholds in rising order: desirability, low occupancy and
    // high occupancy.
    SetPropertyFloat32Array(exemplar, 0x47e2c401, {0.1f, 0.3f, 0.9f});
    SetPropertyUint32(exemplar, 0x47e2c400, 30);
    SetPropertyFloat32(exemplar, 0xe900ea25, 2.5f);
    cVYRLotDeveloper::ReadTuning(exemplar, tuning);
    EXPECT_FLOAT_EQ(tuning.desirabilityThreshold, 0.1f);
    EXPECT_FLOAT_EQ(tuning.highOccupancyThreshold, 0.9f);
    EXPECT_EQ(tuning.conditionDelay, 30u);
    EXPECT_FLOAT_EQ(tuning.slopeLimit, 2.5f);
    cKWRefPtr<cKWPropertyHolder> without(new cKWPropertyHolder());
    // The same tuning is used again on purpose. An exemplar without thresholds puts them back to
    // 0.2, 0.4 and 0.6, while a missing delay leaves the 30 that was read before.
    cVYRLotDeveloper::ReadTuning(without, tuning);
    EXPECT_FLOAT_EQ(tuning.desirabilityThreshold, 0.2f);
    EXPECT_FLOAT_EQ(tuning.lowOccupancyThreshold, 0.4f);
    EXPECT_FLOAT_EQ(tuning.highOccupancyThreshold, 0.6f);
    EXPECT_EQ(tuning.conditionDelay, 30u) << "the other values stay";
    // No exemplar at all is accepted, and the delay read earlier survives.
    cVYRLotDeveloper::ReadTuning(nullptr, tuning);
    EXPECT_EQ(tuning.conditionDelay, 30u);
}

namespace
{

// Writes the fields in the order in which they are read: version, vertex count, width, depth,
// building count, cursor, walk mode and a closing byte. No buildings follow whatever count says,
// so a count above 0 describes a record that is cut short.
std::vector<Uint8> _LotRecord(Uint16 version, Uint32 count, Uint32 cursor)
{
    cKWRefPtr<cBytesWriteStream> out(new cBytesWriteStream());
    out->WriteUint16(version);
    out->WriteSint32(65);
    out->WriteFloat32(1024.0f);
    out->WriteFloat32(512.0f);
    out->WriteUint32(count);
    out->WriteUint32(cursor);
    out->WriteUint8(2);
    out->WriteUint8(1);
    return out->bytes;
}

} // namespace

TEST(LotDeveloperRecord, ReadsVersionOneAndRefusesWhatItCannotHold)
{
    cKWRefPtr<cVYRLotDeveloper> lots(new cVYRLotDeveloper());
    // The cursor 5 points into a list of 0 buildings and is pulled back to 0. Writing the record
    // again below therefore gives the bytes of a record with cursor 0, not those that were read.
    cKWRefPtr<cBytesReadStream> empty(new cBytesReadStream(_LotRecord(1, 0, 5)));
    ASSERT_TRUE(lots->Read(*empty));
    EXPECT_TRUE(lots->GetBuildings().empty());
    EXPECT_EQ(lots->GetBuildingCursor(), 0u) << "a cursor past the list stands at its end";
    EXPECT_EQ(lots->GetWalkMode(), 2u);
    EXPECT_EQ(lots->GetLightsElapsedTime(), 0u);
    EXPECT_EQ(lots->GetVertexCountX(), 65);
    EXPECT_FLOAT_EQ(lots->GetTerrainDepth(), 512.0f);

    cKWRefPtr<cBytesWriteStream> written(new cBytesWriteStream());
    ASSERT_TRUE(lots->Write(*written));
    EXPECT_EQ(written->bytes, _LotRecord(1, 0, 0));

    // One developer takes both refused records. Each carries walk mode 2, so the 0 found at the
    // end shows that nothing was stored before the refusal.
    cKWRefPtr<cVYRLotDeveloper> fresh(new cVYRLotDeveloper());
    cKWRefPtr<cBytesReadStream> newer(new cBytesReadStream(_LotRecord(2, 0, 0)));
    EXPECT_FALSE(fresh->Read(*newer));
    // Times 4 this count is 0x100000000, which wraps to 0 in 32 bits. It would slip through a size
    // check done in 32-bit arithmetic, and a reader that trusted it would reserve far too much.
    cKWRefPtr<cBytesReadStream> huge(new cBytesReadStream(_LotRecord(1, 0x40000000, 0)));
    EXPECT_FALSE(fresh->Read(*huge)) << "more buildings than the stream holds";
    EXPECT_EQ(fresh->GetWalkMode(), 0u) << "a refused record changes nothing";
    EXPECT_EQ(fresh->GetLightsElapsedTime(), 200u);
}

// ---- Terrain

TEST_F(cLotDeveloperTest, SlopesOfTheTerrain)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    EXPECT_EQ(lots.GetSlope({4, 4, 6, 6}, false), 0.0f) << "flat";
    // The slope is the height difference over the distance in vertices, and the distance carries a
    // factor. The rise is 10 each time: 10 / (2 * 1) = 5, 10 / (8 * 0.25) = 5 and 10 / (3.606 *
    // 0.4) = 6.93. A long gentle rise can thus count as much as a short one.
    const struct
    {
        const char* name;
        Uint32 lowX, lowZ, highX, highZ;
        Float32 expected;
    } cases[] = {
        {"two vertices apart", 10, 10, 12, 10, 5.0f},
        {"eight apart counts a quarter", 10, 10, 18, 10, 5.0f},
        {"three by two apart", 10, 10, 13, 12, 10.0f / (std::sqrt(13.0f) * 0.4f)},
    };
    for (const auto& c : cases)
    {
        // Levelled again for each case, or the peaks of the last one would still be the extremes.
        Flat(100.0f);
        Height(c.lowX, c.lowZ, 95.0f);
        Height(c.highX, c.highZ, 105.0f);
        EXPECT_NEAR(lots.GetSlope({10, 10, 18, 18}, false), c.expected, 1e-4f) << c.name;
    }
    Flat(100.0f);
    Height(20, 20, 110.0f);
    EXPECT_FLOAT_EQ(lots.GetHeightRange({19, 19, 20, 20}, false), 10.0f);
    EXPECT_FLOAT_EQ(lots.GetExtremeHeight({19, 19, 20, 20}, false, false), 110.0f);
    EXPECT_FLOAT_EQ(lots.GetExtremeHeight({19, 19, 20, 20}, true, false), 100.0f);
    // Cells 19 to 20 have vertices 19 to 21, so nine vertices share the one raise of 10: 100 + 10
    // / 9 = 101.11.
    EXPECT_NEAR(lots.GetAverageHeight({19, 19, 20, 20}, false), 100.0f + 10.0f / 9, 1e-4f);
    EXPECT_FALSE(lots.IsRectFlat({19, 19, 20, 20}, false));
    EXPECT_TRUE(lots.IsRectFlat({0, 0, 5, 5}, false));
    // In metres this time. Vertex 20 lies at 320, inside 310 to 330, while its neighbours at 304
    // and 336 lie outside.
    const Float32 area[4] = {310.0f, 310.0f, 330.0f, 330.0f};
    EXPECT_FLOAT_EQ(lots.GetExtremeHeightInArea(area, false, false), 110.0f);

    // Rectangles reaching off the terrain are clipped; an inverted one asks nothing.
    EXPECT_FLOAT_EQ(lots.GetExtremeHeight({60, 60, 200, 200}, false, false), 100.0f);
    EXPECT_FLOAT_EQ(lots.GetExtremeHeight({-9, -9, 0, 0}, false, false), 100.0f);
    EXPECT_EQ(lots.GetSlope({30, 30, 10, 10}, false), 0.0f);
    EXPECT_EQ(lots.GetHeightRange({30, 30, 10, 10}, false), 0.0f);
    EXPECT_EQ(lots.GetAverageHeight({30, 30, 10, 10}, false), 0.0f);
    EXPECT_TRUE(lots.IsRectFlat({30, 30, 10, 10}, false));
    // The largest Sint32 has no successor, so adding one to reach the far vertex would overflow.
    // The rectangle lies off the terrain and has to give 0 before that happens.
    EXPECT_EQ(lots.GetSlope({2147483647, 0, 2147483647, 2}, false), 0.0f);
}

TEST_F(cLotDeveloperTest, APlacedSitesPriceIsTheShapingOfItsSlope)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    Flat(100.0f);
    Height(10, 10, 95.0f);
    Height(12, 10, 105.0f);
    const Sint32 sloped[4] = {10, 10, 18, 18};
    // The two calls take the same rectangle in different forms. They are compared with each other
    // and not with a figure, so the test holds when the price of shaping changes.
    EXPECT_EQ(lots.EstimateSiteCost(sloped), lots.GetSlopeCost({10, 10, 18, 18}));
    const Sint32 inverted[4] = {30, 30, 10, 10};
    EXPECT_EQ(lots.EstimateSiteCost(inverted), 0) << "no cells, no price";
}

TEST_F(cLotDeveloperTest, LevellingBringsTheInnerVerticesDown)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer(true);
    Height(11, 11, 110.0f);
    Height(12, 11, 110.0f);
    // The average is taken before levelling, because levelling changes the heights it comes from.
    // The altitude of -1 in the next call asks for this average.
    const Float32 average = lots.GetAverageHeight({10, 10, 12, 12}, true);
    // Cells 10 to 12 have four inner vertices, 11 and 12 each way. The returned 2 counts those
    // that moved, the two at 110; the two at 100 already lie below the average and are not
    // counted.
    EXPECT_EQ(lots.LevelVertices({10, 10, 12, 12}, -1.0f, false, false, nullptr), 2u);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(11, 11), average);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(12, 11), average);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(10, 10), 100.0f) << "the edge stays";

    Height(20, 20, 130.0f);
    // Comparisons with NaN are false, so a plain range check can let it through and write it into
    // the terrain. Both calls have to move nothing, and the peak of 130 shows that they did not.
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    EXPECT_EQ(lots.LevelVertices({19, 19, 20, 20}, nan, false, true, nullptr), 0u);
    EXPECT_EQ(lots.FlattenRect({19, 19, 20, 20}, nan, false, nullptr), 0u);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(20, 20), 130.0f);

    // The same call is tried with three limits on a peak 30 metres above its surroundings. A limit
    // of 1 refuses, FLT_MAX falls back on the tuning, whose range here is 0, and 1000 permits. The
    // two refusals come first, as success flattens the peak.
    EXPECT_FALSE(lots.FlattenRectIfModest({19, 19, 20, 20}, 0.0f, true, false, 1.0f, nullptr))
        << "steeper than the limit";
    EXPECT_FALSE(lots.FlattenRectIfModest({19, 19, 20, 20}, 0.0f, true, false, FLT_MAX, nullptr))
        << "the tuning's range of 0";
    EXPECT_TRUE(lots.FlattenRectIfModest({19, 19, 20, 20}, 0.0f, true, false, 1000.0f, nullptr));
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(20, 20), terrain->GetVertexAltitude(19, 19));
}

TEST_F(cLotDeveloperTest, FoundationsUnderLotsAndTheirRemoval)
{
    PutExemplar({kKWExemplarType, 0x2222, kFoundation}, {ExemplarLine(0x10, "Uint32", 0, "17")});
    Simulator();
    cVYRLotDeveloper& lots = Developer(true);
    cAccessLot& lot = AddLot(10, 10, 3, 3, 0);
    // The lot covers cells 10 to 12, so its back edge is the row of vertices at z = 13. Raising
    // that row by 12 leaves the front at z = 10 flat, which gives the elevation of 100 and ground
    // high enough for a wall.
    for (Uint32 x = 10; x <= 13; ++x)
        Height(x, 13, 112.0f);
    EXPECT_TRUE(lots.FitLotOnFoundation(&lot, kFoundation, false, false, true));
    // The two low bits stand for the foundation and the levelled base. They are set together here
    // and cleared together by the removal.
    EXPECT_EQ(lot.GetFlags() & 3, 3);
    // Halfway up the front edge, which is flat at 100.
    EXPECT_FLOAT_EQ(lot.GetElevation(), 100.0f);
    cIVYRFoundationOccupant* foundation = lots.GetLotFoundation(&lot);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(foundation->GetOwnerID(), kFoundation);
    EXPECT_EQ(lots.GetFoundationAtCell(2, 12, 12), foundation) << "any cell of the lot";
    EXPECT_EQ(lots.GetFoundationAtCell(1, 10, 10), nullptr) << "another kind";
    // 184 / 16 = 11.5 falls in cell 11, the middle of the lot. Any point or cell inside leads to
    // the same foundation.
    EXPECT_EQ(lots.GetFoundationAtPoint(2, 184.0f, 184.0f), foundation);
    EXPECT_NE(lot.GetRetainingWall(), nullptr) << "the ground rises above the platform";

    EXPECT_TRUE(lots.RemoveLotFoundationAt(10, 10));
    EXPECT_EQ(lot.GetFlags() & 3, 0) << "no foundation, no levelled base";
    EXPECT_EQ(lots.GetLotFoundation(&lot), nullptr);
    // With nothing left to remove, the call reports false.
    EXPECT_FALSE(lots.RemoveLotFoundationAt(10, 10));

    // The same lot is fitted again, now through its configuration, and the removal goes by a
    // point: 170 / 16 = 10.6, cell 10.
    cFakeConfiguration* configuration = &configurationA;
    lot.SetLotConfiguration(configuration);
    EXPECT_TRUE(lots.FitLotToTerrain(&lot, configuration, false, true, false));
    EXPECT_EQ(lot.GetFlags() & 3, 3);
    EXPECT_TRUE(lots.RemoveFoundationAtPoint(2, 170.0f, 170.0f));
    EXPECT_EQ(lot.GetFlags() & 3, 0);
    // Without a configuration there is nothing to fit, and the call refuses.
    EXPECT_FALSE(lots.FitLotToTerrain(&lot, nullptr, false, true, false));
    UpdateLotRetainingWall(&lot, false);
    lot.SetLotConfiguration(nullptr);
}

// ---- Base textures

namespace
{

// The texture of each cell of the lot's base texture, by (x, z).
std::map<std::pair<Sint32, Sint32>, cVYRLotBaseTextureCell> _Painted(cVYRLotDeveloper& lots,
                                                                     cIVYRLot& lot)
{
    std::map<std::pair<Sint32, Sint32>, cVYRLotBaseTextureCell> cells;
    cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
    // A lot without painted ground gives an empty map, so a test can tell unpainted from wrongly
    // painted by the size.
    if (!lots.GetLotBaseTexture(&lot, ground.AsOutParam(), false))
        return cells;
    for (const cVYRLotBaseTextureCell& cell :
         static_cast<cVYRLotBaseTextureOccupant*>(ground.get())->GetTextureCells())
        cells[{cell.x, cell.z}] = cell;
    return cells;
}

} // namespace

TEST_F(cLotDeveloperTest, GenericTexturesFollowTheLotEdges)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    // The codes in the names have one digit for each side, in the order z - 1, x + 1, z + 1, x -
    // 1: 2 for the front, 1 for another edge and 0 where the lot goes on. The last cell of the row
    // facing x + 1 has edges at both z sides, its front at x + 1 and its own lot behind, which
    // gives 0x1210.
    const struct
    {
        const char* name;
        Uint8 x, width, facing, zone;
        std::vector<Uint32> textures;
        std::vector<Uint8> rotations;
    } cases[] = {
        {"a lone industrial cell has no edges", 2, 1, 0, 8, {0x3000}, {0}},
        {"a lone house faces z - 1 (0x2111)", 6, 1, 0, 2, {0x2300}, {0}},
        {"three cells facing x + 1 (0x1011, 0x1010, 0x1210)",
         10,
         3,
         1,
         2,
         {0x2200, 0x2500, 0x2800},
         {3, 0, 1}},
    };
    for (const auto& c : cases)
    {
        // The three lots share row 20 at x = 2, 6 and 10 to 12, with gaps between them, so no case
        // borders on another.
        cAccessLot& lot = AddLot(c.x, 20, c.width, 1, c.facing, c.zone);
        lots.BuildGenericBaseTexture(&lot);
        const auto painted = _Painted(lots, lot);
        ASSERT_EQ(painted.size(), c.textures.size()) << c.name;
        for (Uint8 i = 0; i < c.width; ++i)
        {
            const cVYRLotBaseTextureCell& cell = painted.at({c.x + i, 20});
            EXPECT_EQ(cell.texture, c.textures[i]) << c.name << " cell " << +i;
            EXPECT_EQ(cell.orientation, c.rotations[i]) << c.name << " cell " << +i;
            EXPECT_EQ(cell.blendMode, 3) << c.name;
        }
    }
    Uint32 texture = 0;
    // The starting values of 9 are no expected answer, so the check of mirror also shows that the
    // lookup wrote it.
    Uint8 rotation = 9;
    Uint8 mirror = 9;
    // A front at z - 1 and an edge at x + 1 make a corner, which is drawn by mirroring a texture.
    lots.LookUpBaseTexture({2, 1, 0, 0}, texture, rotation, mirror);
    EXPECT_EQ(texture, 0x2400u);
    EXPECT_EQ(mirror, 1);
    lots.LookUpBaseTexture({3, 3, 3, 3}, texture, rotation, mirror);
    EXPECT_EQ(texture, 0x3000u) << "an unknown pattern takes the plain texture";
}

// A lot that goes away takes its painted ground with it; left in the city, the cells would keep
// showing the old zone's colour. The neighbour's paint stays.
TEST_F(cLotDeveloperTest, ARemovedLotTakesItsGroundPaintAlong)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    // The lots touch: one covers x 12 to 13, the other x 14, both on rows 24 and 25. A removal
    // that reached one cell too far would take the neighbour's paint.
    cAccessLot& going = AddLot(12, 24, 2, 2, 0, 1);
    cAccessLot& staying = AddLot(14, 24, 1, 2, 0, 1);
    for (cAccessLot* lot : {&going, &staying})
        lots.BuildGenericBaseTexture(lot);
    // This reference keeps the occupant alive after the lot has gone, so its filed flag can still
    // be read.
    cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
    ASSERT_TRUE(lots.GetLotBaseTexture(&going, ground.AsOutParam(), false));
    ASSERT_TRUE(ground->GetOccupant()->TestFlags(kVYROccupantFlagFiled));

    lots.OnLotRemoved(&going);
    EXPECT_FALSE(ground->GetOccupant()->TestFlags(kVYROccupantFlagFiled))
        << "the paint left the occupant manager";
    cKWRefPtr<cIVYRLotBaseTextureOccupant> left;
    EXPECT_FALSE(lots.GetLotBaseTexture(&going, left.AsOutParam(), false));
    EXPECT_EQ(_Painted(lots, staying).size(), 2u);
    // A null lot is accepted and ignored.
    lots.OnLotRemoved(nullptr);
}

TEST_F(cLotDeveloperTest, ConfigurationTexturesByWealthAndCondition)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    // Stores a dummy resource under the given instance. The developer asks whether such a texture
    // exists, so the content does not matter.
    const auto put = [&](Uint32 instance) {
        services->segment->Put({0x7ab50e44, 0x0986135e, instance}, TextBytes("t"));
    };
    // The upper half of the chosen id stays and the lower half becomes the variant. From
    // 0x5100abcd, wealth 2 and condition group 1 make 0x51002100. For 0x5200abcd the variant
    // 0x52002100 is absent, so the one by wealth alone, 0x52002000, is taken.
    put(0x51002100);
    put(0x52002000);
    cFakeConfiguration* configuration = &configurationA;
    cVYRLotObject texture;
    texture.type = kVYRLotObjectLotTexture;
    // Object positions are metres within the lot: 8 is the middle of its first cell, and the 24
    // set below the middle of its second.
    texture.x = 8.0f;
    texture.z = 8.0f;
    texture.topFlag = 1;
    configuration->GetObjects() = {texture, texture};
    configuration->GetObjects()[0].ids = {0x5100abcd};
    configuration->GetObjects()[1].x = 24.0f;
    configuration->GetObjects()[1].ids = {0x5200abcd};
    cFakeConfiguration* bare = &configurationB;
    // No resource is stored for any variant of 0x5300abcd, so the search ends at the id itself.
    bare->GetObjects() = {texture};
    bare->GetObjects()[0].ids = {0x5300abcd};

    cAccessLot& lot = AddLot(30, 30, 2, 1, 2, 2);
    lot.SetLotConfiguration(configuration);
    // The second argument is the wealth that the expected texture ids are built from.
    lot.SetState(kVYRLotStateOccupied, 2, 0);
    lot.SetCondition(3);
    lots.UpdateBaseTextures(&lot, configuration);
    auto painted = _Painted(lots, lot);
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[std::make_pair(30, 30)].texture, 0x51002100u)
        << "wealth 2, condition group 1";
    EXPECT_EQ(painted[std::make_pair(31, 30)].texture, 0x52002000u)
        << "no condition variant: wealth alone";
    EXPECT_EQ(painted[std::make_pair(30, 30)].mirror, 1);
    EXPECT_EQ(painted[std::make_pair(30, 30)].orientation, 2);

    cAccessLot& plain = AddLot(40, 30, 1, 1, 2, 2);
    plain.SetLotConfiguration(bare);
    lots.UpdateBaseTextures(&plain, bare);
    EXPECT_EQ(_Painted(lots, plain)[std::make_pair(40, 30)].texture, 0x5300abcdu)
        << "no variant: the chosen id itself";

    // Generic on and off, twice, leaves the configuration's textures.
    for (int round = 0; round < 2; ++round)
    {
        // The switch repaints lots that already stand, without a call of UpdateBaseTextures. Cell
        // (30, 30) has its front at z + 1, edges at z - 1 and x - 1, and its own lot at x + 1:
        // 0x1021. The second round would show anything the first had lost.
        lots.SetGenericBaseTextures(true);
        EXPECT_TRUE(lots.AreGenericBaseTextures());
        EXPECT_EQ(_Painted(lots, lot)[std::make_pair(30, 30)].texture, 0x2700u) << "0x1021";
        lots.SetGenericBaseTextures(false);
    }
    painted = _Painted(lots, lot);
    EXPECT_EQ(painted[std::make_pair(30, 30)].texture, 0x51002100u);
    EXPECT_EQ(painted[std::make_pair(31, 30)].texture, 0x52002000u);
    lot.SetLotConfiguration(nullptr);
    plain.SetLotConfiguration(nullptr);
}

// ---- Problem indicators

TEST_F(cLotDeveloperTest, OnlyTheLowestProblemIsShown)
{
    Simulator();
    cVYRLotDeveloper& lots = Developer();
    cSentRecorder sent;
    messages->AddTarget(&sent, kMessageType_LotDeveloperNotification);
    cAccessLot& lot = AddLot(8, 8, 1, 1);
    Uint32 code = 0;
    // Reads the code from the lot's own properties, where the developer keeps it, so it is checked
    // apart from the indicator prop.
    const auto shown = [&]
    {
        GetPropertyUint32(lot.GetPropertyHolder(), kVYRLotProblemCodeProperty, code);
        return code;
    };
    // A lower code outranks a higher one. Power (4) replaces water (5), and water coming again
    // afterwards changes neither the code nor the prop.
    lots.ShowProblem(&lot, kVYRLotIndicatorNoWater, 5);
    EXPECT_EQ(shown(), 5u);
    lots.ShowProblem(&lot, kVYRLotIndicatorNoPower, 4);
    EXPECT_EQ(shown(), 4u);
    EXPECT_EQ(props.Ids(), std::vector<Uint32>{kVYRLotIndicatorNoPower}) << "water went";
    lots.ShowProblem(&lot, kVYRLotIndicatorNoWater, 5);
    EXPECT_EQ(shown(), 4u);
    EXPECT_EQ(props.placed.size(), 1u) << "no second indicator";
    ASSERT_EQ(props.placed.size(), 1u);
    Float32 at[3];
    props.placed[0]->GetOccupant()->GetPosition(at);
    // The indicator floats three metres above the lot's base.
    EXPECT_FLOAT_EQ(at[1], lot.GetElevation() + 3.0f);

    lots.ClearProblem(&lot, 5);
    EXPECT_EQ(shown(), 4u) << "another code does nothing";
    // Clearing code 6 sends word 2 each time, although the problem shown is 4 and remains. The
    // messages follow the road reviews and not what is displayed.
    lots.ClearProblem(&lot, 6);
    lots.ClearProblem(&lot, 6);
    EXPECT_EQ(sent.words, (std::vector<Uint32>{2, 2})) << "every passing road review";
    EXPECT_EQ(shown(), 4u);
    lots.ClearProblemIndicator(&lot);
    EXPECT_EQ(shown(), 0u);
    EXPECT_TRUE(props.placed.empty());

    sent.words.clear();
    // The commute problem sends nothing. The road problem sends word 1 on each call, even when it
    // is already shown, while its prop is placed once.
    lots.ShowProblem(&lot, kVYRLotIndicatorCommute, 7);
    lots.ShowProblem(&lot, kVYRLotIndicatorNoRoad, 6);
    lots.ShowProblem(&lot, kVYRLotIndicatorNoRoad, 6);
    EXPECT_EQ(sent.words, (std::vector<Uint32>{1, 1})) << "every failing road review";
    EXPECT_EQ(sent.lots.back(), static_cast<cIKWUnknown*>(&lot));
    EXPECT_EQ(props.Ids(), std::vector<Uint32>{kVYRLotIndicatorNoRoad});
    // Code 0 clears whichever problem stands, unlike the other codes, which have to match.
    lots.ClearProblem(&lot, 0);
    EXPECT_EQ(shown(), 0u);
    EXPECT_TRUE(props.placed.empty());

    cAccessLot& untouched = AddLot(9, 9, 1, 1);
    lots.ClearProblem(&untouched, 6);
    EXPECT_EQ(sent.words.size(), 2u) << "a lot that never had a problem";
    // The recorder is on the stack and must be off the message server before it is destroyed.
    messages->RemoveTarget(&sent, kMessageType_LotDeveloperNotification);
}

// ---- Business units

class cLotDeveloperUnits : public cLotDeveloperTest
{
protected:
    void SetUp() override
    {
        cLotDeveloperTest::SetUp();
        // The second argument is the purpose, which decides who may share a unit. The buildings
        // are registered before Simulator() so that they are known when it is made.
        PutBuilding(kFarm, 5, 1);
        PutBuilding(kOtherFarm, 5, 1);
        PutBuilding(kFactory, 7, 1);
        Simulator();
    }
};

TEST_F(cLotDeveloperUnits, AFarmJoinsItsNeighbourAndAFactoryDoesNot)
{
    cVYRLotDeveloper& lots = Developer();
    cAccessLot& road = Developed(10, 10, kFarm, true);
    cAccessLot& farm = Developed(11, 10, kOtherFarm, false);
    cAccessLot& factory = Developed(10, 11, kFactory, false);
    // This factory stands beside the farm with access and still stays alone, so nearness is not
    // enough.
    lots.JoinNeighbourUnit(&factory);
    EXPECT_EQ(factory.GetBusinessUnit(), nullptr) << "another purpose";
    lots.JoinNeighbourUnit(&farm);
    // The two farms have different building ids but the same purpose, and that suffices. Neither
    // had a unit, so one is made with the neighbour as its first lot and the joining farm after
    // it.
    cIVYRBusinessUnit* unit = farm.GetBusinessUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(road.GetBusinessUnit(), unit);
    ASSERT_EQ(unit->GetLots().size(), 2u);
    EXPECT_EQ(unit->GetLots()[0], &road);
    EXPECT_EQ(farm.GetOwnerLot(), &road) << "a farm points at the unit's first lot";
    lots.JoinNeighbourUnit(&farm);
    EXPECT_EQ(unit->GetLots().size(), 2u) << "never joined again";

    // Factories need a neighbour with access.
    cAccessLot& works = Developed(20, 20, kFactory, false);
    cAccessLot& mill = Developed(21, 20, kFactory, false);
    lots.JoinNeighbourUnit(&mill);
    EXPECT_EQ(mill.GetBusinessUnit(), nullptr);
    // The same call now succeeds, so the neighbour's access was what it lacked. The mill has no
    // access of its own throughout.
    works.access = true;
    lots.JoinNeighbourUnit(&mill);
    EXPECT_NE(mill.GetBusinessUnit(), nullptr);
    EXPECT_EQ(mill.GetOwnerLot(), nullptr) << "only farms get a parent on joining";
    EXPECT_TRUE(lots.GetBusinessUnitReviewFlag());
}

TEST_F(cLotDeveloperUnits, EveryCandidateCanBeChosen)
{
    cVYRLotDeveloper& lots = Developer();
    cAccessLot& west = Developed(29, 30, kFarm, true);
    cAccessLot& east = Developed(31, 30, kFarm, true);
    std::set<cIVYRLot*> chosen;
    // Small seeds all draw 0 first, so the seeds are spread over the whole state.
    for (Uint32 step = 1; step <= 16 && chosen.size() < 2; ++step)
    {
        // A new farm takes the same cell in each round, between two neighbours that are equally
        // good. The loop ends as soon as both have been chosen, or fails the last check after 16
        // tries.
        cAccessLot& farm = Developed(30, 30, kFarm, false);
        // The multiplication wraps in unsigned arithmetic: step 2 gives 0x3C6EF372.
        lots.GetRandom().Seed(step * 0x9E3779B9u);
        lots.JoinNeighbourUnit(&farm);
        ASSERT_NE(farm.GetOwnerLot(), nullptr);
        // A farm's owner is the first lot of its unit, which here is the neighbour it chose.
        chosen.insert(farm.GetOwnerLot());
        // The unit is dissolved so that the next farm again meets two lots without one. The local
        // reference keeps the unit alive while its lots leave.
        for (cAccessLot* lot : {&west, &east, &farm})
            if (cKWRefPtr<cIVYRBusinessUnit> unit = lot->GetBusinessUnit())
                unit->RemoveLot(lot);
        // This drops the map's reference, so farm must not be used after it. The set holds the
        // neighbours and not the farm, so its pointers stay good.
        lotMap.RemoveLot(&farm);
    }
    EXPECT_EQ(chosen, (std::set<cIVYRLot*>{&west, &east}));
}

TEST_F(cLotDeveloperUnits, TheReviewPointsAtTheAnchorOrDissolves)
{
    cVYRLotDeveloper& lots = Developer();
    cAccessLot& first = Developed(10, 10, kFactory, false);
    cAccessLot& anchor = Developed(11, 10, kFactory, true);
    cAccessLot& outside = Developed(30, 30, kFactory, true);
    // Held by a counted pointer because the review takes it by reference and may exchange it for
    // another unit or set it to null.
    cKWRefPtr<cIVYRBusinessUnit> unit(new cVYRBusinessUnit());
    unit->AddLot(&first);
    unit->AddLot(&anchor);
    anchor.SetOwnerLot(&outside);
    // The anchor is the lot with road access. The unit survives, and its other lot now points at
    // the anchor.
    lots.ReviewBusinessUnit(unit);
    ASSERT_EQ(unit, anchor.GetBusinessUnit());
    EXPECT_EQ(first.GetOwnerLot(), &anchor);
    EXPECT_EQ(anchor.GetOwnerLot(), nullptr) << "its parent lay outside the unit";

    // Without an anchor the lots leave until one joins a neighbouring unit, which takes all.
    anchor.access = false;
    // This lot touches the anchor on cell 11 but not the first lot on cell 10. The first lot can
    // therefore reach the other unit only by being taken along.
    cAccessLot& neighbour = Developed(12, 10, kFactory, true);
    cAccessLot& partner = Developed(13, 10, kFactory, true);
    cKWRefPtr<cIVYRBusinessUnit> other(new cVYRBusinessUnit());
    other->AddLot(&neighbour);
    other->AddLot(&partner);
    lots.ReviewBusinessUnit(unit);
    // The caller's pointer now names the unit that took the lots in, and its size is 2 + 2 = 4.
    EXPECT_EQ(unit, other);
    EXPECT_EQ(first.GetBusinessUnit(), other.get());
    EXPECT_EQ(anchor.GetBusinessUnit(), other.get());
    EXPECT_EQ(other->GetLots().size(), 4u);

    // These two have neither access nor a neighbour outside their unit, so nothing can take them
    // in.
    cAccessLot& alone = Developed(40, 40, kFactory, false);
    cAccessLot& lonely = Developed(41, 40, kFactory, false);
    cKWRefPtr<cIVYRBusinessUnit> stranded(new cVYRBusinessUnit());
    stranded->AddLot(&alone);
    stranded->AddLot(&lonely);
    // The review sets the pointer it is given to null. The separate one keeps the dissolved unit
    // alive, so that its empty list can be checked.
    cKWRefPtr<cIVYRBusinessUnit> reference = stranded;
    lots.ReviewBusinessUnit(reference);
    EXPECT_EQ(reference, nullptr);
    EXPECT_TRUE(stranded->GetLots().empty());
    EXPECT_EQ(alone.GetBusinessUnit(), nullptr);
}

TEST_F(cLotDeveloperUnits, PartnersForAFactorySite)
{
    cVYRLotDeveloper& lots = Developer();
    Developed(10, 10, kFactory, true);
    // Purpose 5 is refused before neighbours matter. For the others the answer is false beside a
    // lot of the same purpose and true where there is none, as on the empty ground at (30, 30).
    EXPECT_FALSE(lots.FindBusinessUnitPartner({11, 10, 11, 10}, 5)) << "farms never";
    EXPECT_FALSE(lots.FindBusinessUnitPartner({11, 10, 11, 10}, 7)) << "beside a factory";
    EXPECT_TRUE(lots.FindBusinessUnitPartner({11, 10, 11, 10}, 6)) << "no neighbour of purpose 6";
    EXPECT_TRUE(lots.FindBusinessUnitPartner({30, 30, 31, 31}, 7));
    cAccessLot& site = Developed(11, 10, kFactory, false);
    // The last entry of standing is the building Developed has just put on the site. Its group
    // turns the answer for cell (11, 10) and purpose 7 from false to true, with the neighbour
    // unchanged.
    standing.back()->GetOccupant()->AddToGroup(0x3000);
    EXPECT_TRUE(lots.FindBusinessUnitPartner({11, 10, 11, 10}, 7)) << "it holds group 0x3000";
    (void)site;
}
