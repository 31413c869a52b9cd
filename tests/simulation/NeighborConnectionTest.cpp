/*
 * Exercises how a city of 64 by 64 cells keeps its crossings to the surrounding cities. A crossing
 * is keyed by its kind and by the cell just outside the border, so x runs to -1 or 64 while its
 * marker prop stands on the cell just inside. Tests add crossings through the simulator, then read
 * back its lists, the neighbour's own list, the markers and the messages the recorder heard. Tests
 * that add crossings call Started first, and message counts are read after Drain. Later tests use
 * stored crossings to find reachable cities, pick one for a deal, derive trips and save a record.
 */
#include "city/cIVYRPropOccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "simulation/neighbours/VYRNeighborCells.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/NeighborsFixture.h"

#include <gtest/gtest.h>

namespace
{

// The own city sits on tile (1, 1), with the east city beside it on tile (2, 1). These helpers
// reduce markers and city lists to plain values that a test can compare in one expectation.
class NeighborConnections : public cNeighborsTest
{
protected:
    // Orientation of the single marker on the cell, -1 without one.
    Sint32 MarkerOrientation(Sint32 x, Sint32 z)
    {
        cVYROccupantRefList markers = Markers(x, z);
        cKWRefPtr<cIVYRPropOccupant> prop;
        // The size is tested first, so front() is not reached on an empty list. Two markers on one
        // cell also give -1, which makes an orientation check fail when a marker is doubled.
        if (markers.size() != 1 ||
            !markers.front()->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()))
            return -1;
        return prop->GetOrientation();
    }
    // False covers three cases: no marker, no such property, or a property that is false. An
    // expectation of false therefore says something only beside another check that the marker
    // exists. With several markers on the cell, just the first one is looked at.
    bool MarkerHas(Sint32 x, Sint32 z, Uint32 property)
    {
        cVYROccupantRefList markers = Markers(x, z);
        bool value = false;
        return !markers.empty() &&
               GetPropertyBool(markers.front()->GetPropertyHolder(), property, value) && value;
    }
    // Sorting by address makes the comparison independent of the order in which the simulator
    // lists cities. Duplicates stay in, so a city listed twice fails the test. The pointers own
    // nothing and hold only while something else keeps the cities alive.
    std::vector<cIVYRRegionalCity*> Pointers(const cVYRRegionalCityList& list)
    {
        std::vector<cIVYRRegionalCity*> out;
        for (const cKWRefPtr<cIVYRRegionalCity>& city : list)
            out.push_back(city);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Takes its vector by value, so a test can pass a braced list and the sort works on the copy.
    // The order must match the one Pointers uses, or equal sets would compare as different.
    static std::vector<cIVYRRegionalCity*> Sorted(std::vector<cIVYRRegionalCity*> cities)
    {
        std::sort(cities.begin(), cities.end());
        return cities;
    }
};

TEST_F(NeighborConnections, ASecondAddOfTheSameKeyKeepsOneAndPostsOnce)
{
    UseMarkers();
    Started();
    // The second call differs only in the flip flag, which is not part of the key, so it adds
    // nothing. The rail on the same cell has another kind and counts as a connection of its own,
    // which gives two in all.
    simulator->AddConnection(kVYRConnectionRoad, 64, 7, false);
    simulator->AddConnection(kVYRConnectionRoad, 64, 7, true);
    simulator->AddConnection(kVYRConnectionRail, 64, 7, false);
    Drain();
    cVYRNeighborConnectionList connections;
    simulator->GetConnections(connections);
    ASSERT_EQ(connections.size(), 2u);
    ASSERT_EQ(recorder.Count(kVYRMessageNeighborConnectionAdded), 2u);
    const auto& first = recorder.heard[0];
    // The message words are the kind, then the x and z of the outer cell. The first message heard
    // belongs to the first add.
    EXPECT_EQ(std::vector<Uint32>(first.words, first.words + 3),
              (std::vector<Uint32>{kVYRConnectionRoad, 64, 7}));
    // One marker for the road and one for the rail, both on the inside cell x = 63. A third would
    // mean that the repeated road had placed its marker again.
    EXPECT_EQ(Markers(63, 7).size(), 2u);
    EXPECT_TRUE(simulator->HasConnection(kVYRConnectionRoad, 64, 7));
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionRoad, 64, 8));
    Sint32 x = 0;
    Sint32 z = 0;
    connections[0]->GetNeighborTile(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(2, 1));
    EXPECT_EQ(connections[0]->GetNeighborCity(), static_cast<cIVYRRegionalCity*>(east.get()));
    cVYRConnectionRefList stored;
    east->GetConnections(stored);
    EXPECT_EQ(stored.size(), 2u) << "registered with the neighbour";
}

TEST_F(NeighborConnections, MarkersFaceTheirSideAndCarryTheirKind)
{
    UseMarkers();
    Started();
    // Without the flip the orientations are 3 for west, 0 for north, 1 for east and 2 for south.
    // The flip turns the marker halfway round, adding 2 modulo 4: west goes from 3 to (3 + 2) % 4
    // = 1, and south from 2 to 0. Each row uses a cell of its own, since MarkerOrientation needs a
    // single marker there.
    const struct
    {
        Sint32 x, z;
        bool flip;
        Sint32 markerX, markerZ;
        Sint32 orientation;
    } sides[] = {{-1, 4, false, 0, 4, 3},  {-1, 5, true, 0, 5, 1},   {4, -1, false, 4, 0, 0},
                 {5, -1, true, 5, 0, 2},   {64, 4, false, 63, 4, 1}, {64, 5, true, 63, 5, 3},
                 {4, 64, false, 4, 63, 2}, {5, 64, true, 5, 63, 0}};
    for (const auto& side : sides)
    {
        simulator->AddConnection(kVYRConnectionRoad, side.x, side.z, side.flip);
        EXPECT_EQ(MarkerOrientation(side.markerX, side.markerZ), side.orientation)
            << side.x << ", " << side.z;
        EXPECT_TRUE(MarkerHas(side.markerX, side.markerZ, cVYRNeighborsSimulator::kMarkerProperty));
        EXPECT_FALSE(MarkerHas(side.markerX, side.markerZ, 0xcaa45670));
    }
    // Pipes and subways share the property that a road's marker lacks, and each adds one more that
    // tells the two apart.
    simulator->AddConnection(kVYRConnectionPipe, 30, -1, false);
    EXPECT_TRUE(MarkerHas(30, 0, 0xcaa45670) && MarkerHas(30, 0, 0xcaa45672));
    EXPECT_FALSE(MarkerHas(30, 0, 0xcaa45671));
    simulator->AddConnection(kVYRConnectionSubway, 31, -1, false);
    EXPECT_TRUE(MarkerHas(31, 0, 0xcaa45670) && MarkerHas(31, 0, 0xcaa45671));

    // No network makes kind 9: it has no marker, but commuters cross it.
    simulator->AddConnection(kVYRConnectionUnmarked, 32, -1, false);
    EXPECT_TRUE(Markers(32, 0).empty());
    // This city appears only after the connections towards it were added, and it must be listed
    // all the same. The roads to the west and south lead to tiles without a city, so they
    // contribute nothing.
    cKWRefPtr<cVYRRegionalCity> north = City(1, 0);
    cVYRRegionalCityList cities;
    simulator->GetTransportNeighborCities(cities, false);
    EXPECT_EQ(Pointers(cities), Sorted({north.get(), east.get()}));
}

TEST_F(NeighborConnections, AConnectionStandsWithoutItsMarker)
{
    Started();
    simulator->AddConnection(kVYRConnectionRoad, -1, 9, false);
    Drain();
    EXPECT_TRUE(simulator->HasConnection(kVYRConnectionRoad, -1, 9)) << "no prop manager";
    EXPECT_EQ(recorder.Count(kVYRMessageNeighborConnectionAdded), 1u);

    UseMarkers();
    // Now a prop manager exists but has no marker to place, because its catalogues and the
    // resource keys are emptied. The connection must still be stored and announced, which takes
    // the message count from 1 to 2.
    cVYRPropManager::ClearCatalogues();
    props->Shutdown();
    props->Init();
    resources->keys.clear();
    simulator->AddConnection(kVYRConnectionRail, -1, 9, false);
    Drain();
    EXPECT_TRUE(simulator->HasConnection(kVYRConnectionRail, -1, 9)) << "no marker prop";
    EXPECT_EQ(recorder.Count(kVYRMessageNeighborConnectionAdded), 2u);
}

// Removal has to undo three things together: the simulator's entry, the marker on the inside cell
// and the registration with the neighbouring city. Leaving the last behind would let the neighbour
// go on listing a crossing that is gone.
TEST_F(NeighborConnections, RemovalTakesTheMarkerAndTheRegistrationAndSaysSo)
{
    UseMarkers();
    Started();
    simulator->AddConnection(kVYRConnectionRoad, 64, 7, false);
    simulator->AddConnection(kVYRConnectionPipe, 64, 8, false);
    simulator->AddConnection(kVYRConnectionRoad, 64, 9, false);
    simulator->RemoveConnection(kVYRConnectionRoad, 64, 7);
    // Removing a key that is no longer there does nothing and posts nothing, hence the single
    // removal message counted below.
    simulator->RemoveConnection(kVYRConnectionRoad, 64, 7);
    Drain();
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionRoad, 64, 7));
    EXPECT_TRUE(Markers(63, 7).empty());
    EXPECT_EQ(Markers(63, 8).size(), 1u);
    ASSERT_EQ(recorder.Count(kVYRMessageNeighborConnectionRemoved), 1u);
    EXPECT_EQ(recorder.heard.back().words[2], 7u);
    EXPECT_EQ(east->FindConnection(kVYRConnectionRoad, 64, 7), nullptr);

    // Takes the remaining road at z = 9 and leaves the pipe, in the simulator's list as well as in
    // the neighbour's.
    simulator->RemoveConnectionsOfKind(kVYRConnectionRoad);
    cVYRNeighborConnectionList connections;
    simulator->GetConnections(connections);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0]->GetKind(), kVYRConnectionPipe);
    cVYRConnectionRefList stored;
    east->GetConnections(stored);
    EXPECT_EQ(stored.size(), 1u);
}

TEST_F(NeighborConnections, DemolishedEdgePiecesTakeTheirConnectionsOnEverySideTheyTouch)
{
    Started();
    for (const auto& [x, z] : std::vector<std::pair<Sint32, Sint32>>{{-1, 0}, {0, -1}, {-1, 1}})
        simulator->AddConnection(kVYRConnectionRoad, x, z, false);
    simulator->AddConnection(kVYRConnectionAvenue, -1, 0, false);
    simulator->AddConnection(kVYRConnectionPowerLine, 64, 63, false);
    simulator->AddConnection(kVYRConnectionPowerLine, 63, 64, false);

    // Cells are 16 units wide, so position (8, 8) is the middle of cell (0, 0). That corner cell
    // touches the west side at (-1, 0) and the north side at (0, -1), and both roads go. The road
    // at (-1, 1) belongs to cell (0, 1), and the avenue is of a kind this piece does not carry.
    cKWRefPtr<cNeighborsPiece> corner(new cNeighborsPiece({kVYRNetworkRoad}, 8.0f, 8.0f));
    Deliver(kVYRMessagePreDemolishNetworkOccupant, 0, 0, 0, corner.get());
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionRoad, -1, 0));
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionRoad, 0, -1));
    EXPECT_TRUE(simulator->HasConnection(kVYRConnectionRoad, -1, 1));
    EXPECT_TRUE(simulator->HasConnection(kVYRConnectionAvenue, -1, 0));

    // The last of the types the piece carries names the kind: road before avenue.
    cKWRefPtr<cNeighborsPiece> both(
        new cNeighborsPiece({kVYRNetworkAvenue, kVYRNetworkRoad}, 8.0f, 8.0f));
    Deliver(kVYRMessagePreDemolishNetworkOccupant, 0, 0, 0, both.get());
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionAvenue, -1, 0));
    // At z = 24 the piece lies in cell 24 / 16 = 1, right beside the road at (-1, 1). Only the
    // missing kind for streets keeps that road in place.
    cKWRefPtr<cNeighborsPiece> street(new cNeighborsPiece({kVYRNetworkStreet}, 8.0f, 24.0f));
    Deliver(kVYRMessagePreDemolishNetworkOccupant, 0, 0, 0, street.get());
    EXPECT_TRUE(simulator->HasConnection(kVYRConnectionRoad, -1, 1)) << "a street has no kind";

    cKWRefPtr<cNeighborsOccupant> pole(new cNeighborsOccupant(kVYROccupantTypePowerPole));
    // 63 * 16 + 8 is the middle of cell 63, so the pole stands in the far corner, beside both (64,
    // 63) on the east side and (63, 64) on the south side.
    pole->SetPosition(63 * 16 + 8, 0, 63 * 16 + 8);
    Deliver(kVYRMessageRemoveOccupant, 0, 0, 0, pole.get());
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionPowerLine, 64, 63));
    // A pole excluded from power keeps its connections when it is removed.
    cKWRefPtr<cVYRPowerPoleOccupant> excluded(new cVYRPowerPoleOccupant());
    excluded->SetPosition(63 * 16 + 8, 0, 63 * 16 + 8);
    simulator->AddConnection(kVYRConnectionPowerLine, 64, 63, false);
    excluded->SetSimulationMark(1);
    Deliver(kVYRMessageRemoveOccupant, 0, 0, 0, static_cast<cIVYROccupant*>(excluded.get()));
    EXPECT_TRUE(simulator->HasConnection(kVYRConnectionPowerLine, 64, 63));
    // The same pole with its mark cleared now takes the connection, which shows that the mark
    // alone made the difference.
    excluded->SetSimulationMark(0);
    Deliver(kVYRMessageRemoveOccupant, 0, 0, 0, static_cast<cIVYROccupant*>(excluded.get()));
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionPowerLine, 64, 63));
    simulator->AddConnection(kVYRConnectionPowerLine, 64, 63, false);
    // A pole is handled under the network demolition message as well as under the plain removal
    // message, with the same result.
    Deliver(kVYRMessagePreDemolishNetworkOccupant, 0, 0, 0, pole.get());
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionPowerLine, 64, 63));
    EXPECT_FALSE(simulator->HasConnection(kVYRConnectionPowerLine, 63, 64));
}

TEST_F(NeighborConnections, OnlyACellBesideOneSideHasAnInsideCell)
{
    // A cell has an inside cell when exactly one of its coordinates lies outside 0 to 63; that
    // coordinate is then pulled to the nearest edge. The distance does not matter, so (-7, 5)
    // gives (0, 5). Corners such as (-1, -1) are outside on both axes and have none, nor do cells
    // within the city.
    const struct
    {
        Sint32 x, z;
        bool has;
        Sint32 insideX, insideZ;
    } cases[] = {{-1, 5, true, 0, 5},  {64, 5, true, 63, 5}, {5, -1, true, 5, 0},
                 {5, 64, true, 5, 63}, {-1, -1, false, 0, 0}, {64, 64, false, 0, 0},
                 {5, 5, false, 0, 0},  {-7, 5, true, 0, 5}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRNeighborConnection> connection(
            new cVYRNeighborConnection(kVYRConnectionRoad, c.x, c.z));
        Sint32 x = 0;
        Sint32 z = 0;
        EXPECT_EQ(connection->GetInsideCell(x, z), c.has) << c.x << ", " << c.z;
        // The output is compared only on success, so nothing here fixes what x and z hold after a
        // refusal.
        if (c.has)
            EXPECT_EQ(std::make_pair(x, z), std::make_pair(c.insideX, c.insideZ));
    }
    EXPECT_TRUE(VYRIsConnectionCell(-1, 5));
    EXPECT_TRUE(VYRIsConnectionCell(5, 64));
    EXPECT_FALSE(VYRIsConnectionCell(-1, -1));
    EXPECT_FALSE(VYRIsConnectionCell(-1, 64));
    EXPECT_FALSE(VYRIsConnectionCell(3, 3));
}

TEST_F(NeighborConnections, CellsMapOntoTheNeighboursGrid)
{
    // Cities of 2 by 2 tiles to the west and the north, and one on the tile to the south.
    cKWRefPtr<cVYRRegionalCity> west = City(-1, 0, true, 2);
    cKWRefPtr<cVYRRegionalCity> north = City(1, -1, true, 2);
    cKWRefPtr<cVYRRegionalCity> south = City(1, 2);
    // The mapped cell is the own edge cell as the neighbour counts it, just outside the
    // neighbour's grid. For (-1, 10) the edge cell is (0, 10), or (64, 74) over all tiles of 64
    // cells. The west city starts at tile (-1, 0), that is at (-64, 0), which gives (64 + 64, 74)
    // = (128, 74), one past its 128 cells.
    const struct
    {
        Sint32 x, z;
        cIVYRRegionalCity* city;
        Sint32 mappedX, mappedZ;
        Sint32 tileX, tileZ;
    } cases[] = {{-1, 10, west, 128, 74, 0, 1}, {10, -1, north, 10, 128, 1, 0},
                 {64, 10, east, -1, 10, 2, 1},  {10, 64, south, 10, -1, 1, 2}};
    for (const auto& c : cases)
    {
        Sint32 tileX = 0;
        Sint32 tileZ = 0;
        // The tile is the one directly across the border, not the corner tile of the city on it.
        // The west city starts at tile (-1, 0), yet the cell (-1, 10) gives tile (0, 1).
        ASSERT_TRUE(VYRNeighborTileForCell(c.x, c.z, tileX, tileZ));
        EXPECT_EQ(std::make_pair(tileX, tileZ), std::make_pair(c.tileX, c.tileZ));
        sVYRNeighborCell mapped;
        ASSERT_TRUE(VYRMapCellToNeighbor(c.x, c.z, mapped)) << c.x << ", " << c.z;
        EXPECT_EQ(mapped.city, c.city);
        EXPECT_EQ(std::make_pair(mapped.x, mapped.z), std::make_pair(c.mappedX, c.mappedZ));
        EXPECT_EQ(simulator->GetNeighborCityAt(c.x, c.z), c.city);
    }
    sVYRNeighborCell mapped;
    EXPECT_FALSE(VYRMapCellToNeighbor(64, 70, mapped)) << "no city on that tile";
    EXPECT_FALSE(VYRMapCellToNeighbor(5, 5, mapped)) << "inside";
    Sint32 x = 0;
    Sint32 z = 0;
    // The inverse of the mapping above: the cell that (64, 10) maps onto in the east city leads
    // back to (64, 10).
    simulator->TranslateFromNeighbor(east, -1, 10, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(64, 10));
    simulator->TranslateFromNeighbor(nullptr, 3, 4, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(3, 4)) << "unchanged when it maps nowhere";

    // The mirror is the neighbour's own connection at the mapped cell.
    Started();
    simulator->AddConnection(kVYRConnectionRoad, 64, 10, false);
    cKWRefPtr<cVYRNeighborConnection> theirs = Stored(east, kVYRConnectionRoad, -1, 10);
    EXPECT_EQ(simulator->FindMirrorConnection(kVYRConnectionRoad, 64, 10), theirs.get());
    EXPECT_EQ(simulator->FindMirrorConnection(kVYRConnectionRail, 64, 10), nullptr);
}

TEST_F(NeighborConnections, NeighbourCityListsTakeEachCityOnce)
{
    // The third argument says whether the city is established. The north city is not, so it shows
    // up only when a call's flag asks for such cities too.
    cKWRefPtr<cVYRRegionalCity> north = City(1, 0, false);
    cKWRefPtr<cVYRRegionalCity> west = City(0, 1);
    cKWRefPtr<cVYRRegionalCity> far = City(3, 1);
    cKWRefPtr<cVYRRegionalCity> corner = City(0, 0);
    Started();
    // One list serves all the calls below, so each call has to replace its contents. Appending
    // would leave the west city in the transport list.
    cVYRRegionalCityList cities;
    simulator->GetNeighborCities(cities, false);
    EXPECT_EQ(Pointers(cities), Sorted({east.get(), west.get()})) << "no corner, no far city";
    simulator->GetNeighborCities(cities, true);
    EXPECT_EQ(Pointers(cities), Sorted({east.get(), west.get(), north.get()}));

    // Two connections to the east city must list it once. The power line carries no commuters and
    // so does not bring in the west city, while the monorail reaches the north city only when
    // unestablished cities are wanted.
    simulator->AddConnection(kVYRConnectionRoad, 64, 3, false);
    simulator->AddConnection(kVYRConnectionRail, 64, 4, false);
    simulator->AddConnection(kVYRConnectionPowerLine, -1, 4, false);
    simulator->AddConnection(kVYRConnectionMonorail, 4, -1, false);
    simulator->GetTransportNeighborCities(cities, false);
    EXPECT_EQ(Pointers(cities), Sorted({east.get()})) << "utilities and unestablished left out";
    simulator->GetTransportNeighborCities(cities, true);
    EXPECT_EQ(Pointers(cities), Sorted({east.get(), north.get()}));

    // Commuters go on through the east city's stored road to the far one.
    Stored(east, kVYRConnectionRoad, 64, 20);
    Stored(far, kVYRConnectionPipe, 64, 20);
    simulator->GetTransportReachableCities(cities, false);
    EXPECT_EQ(Pointers(cities), Sorted({east.get(), far.get()}));
    simulator->GetTransportReachableCities(cities, true);
    EXPECT_EQ(Pointers(cities), Sorted({east.get(), far.get(), north.get()}));
    simulator->GetReachableCities(cities, 0);
    EXPECT_EQ(cities.size(), 2u) << "the demand's name for it";
}

TEST_F(NeighborConnections, DealConnectionsFollowTheResourceAndTheSide)
{
    Started();
    // The second argument is the usable state of the neighbour's side. Once the own side of the
    // line at 11 is made unusable, the line at 10 serves only for selling and the line at 11 only
    // for buying.
    PowerLineEast(10, false);
    PowerLineEast(11, true);
    cVYRNeighborConnectionList lines;
    simulator->GetConnectionsOfKind(kVYRConnectionPowerLine, lines);
    ASSERT_EQ(lines.size(), 2u);
    lines[1]->SetUsable(false);
    // Selling, this side must be usable; buying, the neighbour's.
    EXPECT_EQ(simulator->FindDealConnection(kNeighborDealSellPower, east), lines[0].get());
    EXPECT_EQ(simulator->FindDealConnection(kNeighborDealBuyPower, east), lines[1].get());
    lines[0]->SetUsable(false);
    EXPECT_EQ(simulator->FindDealConnection(kNeighborDealSellPower, east), nullptr);
    EXPECT_EQ(simulator->FindDealConnection(kNeighborDealBuyWater, east), nullptr);

    // Each pair sets one rank against the next: dirt road, road, avenue, ground highway, highway,
    // with the later preferred. A dirt road still serves when it is alone, but rail does not carry
    // garbage, and 0 stands for no connection found.
    const struct
    {
        std::vector<Uint32> kinds;
        Uint32 chosen;
    } garbage[] = {{{kVYRConnectionDirtRoad, kVYRConnectionRoad}, kVYRConnectionRoad},
                   {{kVYRConnectionRoad, kVYRConnectionAvenue}, kVYRConnectionAvenue},
                   {{kVYRConnectionAvenue, kVYRConnectionGroundHighway},
                    kVYRConnectionGroundHighway},
                   {{kVYRConnectionGroundHighway, kVYRConnectionHighway}, kVYRConnectionHighway},
                   {{kVYRConnectionDirtRoad}, kVYRConnectionDirtRoad},
                   {{kVYRConnectionRail}, 0}};
    for (const auto& g : garbage)
    {
        // Clears the power lines and the previous row's connections; a highway left over from an
        // earlier row would win over the kinds under test.
        for (Uint32 kind = 1; kind <= kVYRConnectionKindLast; ++kind)
            simulator->RemoveConnectionsOfKind(kind);
        Sint32 z = 30;
        for (Uint32 kind : g.kinds)
            simulator->AddConnection(kind, 64, z++, false);
        // Export and import choose alike. No connection is stored on the neighbour's side for
        // these rows, so garbage does not depend on one.
        for (Uint32 type : {kNeighborDealExportGarbage, kNeighborDealImportGarbage})
        {
            cIVYRNeighborConnection* found = simulator->FindDealConnection(type, east);
            EXPECT_EQ(found ? found->GetKind() : 0u, g.chosen) << g.chosen;
        }
    }
    EXPECT_EQ(simulator->FindDealConnection(0x12345678, east), nullptr);
}

TEST_F(NeighborConnections, ClaimedConnectionsAreSkippedForTheUtilities)
{
    Started();
    PowerLineEast(10);
    PowerLineEast(11);
    cVYRNeighborConnectionList lines;
    simulator->GetConnectionsToCity(east, lines);
    ASSERT_EQ(lines.size(), 2u);
    // With several free lines the first in the list is taken. Claiming it moves the search on to
    // the next, and once both are claimed the answer is null rather than a shared line.
    EXPECT_EQ(simulator->FindConnectionToCity(kVYRConnectionPowerLine, east), lines[0].get());
    lines[0]->SetClaimed(true);
    EXPECT_EQ(simulator->FindConnectionToCity(kVYRConnectionPowerLine, east), lines[1].get());
    lines[1]->SetClaimed(true);
    EXPECT_EQ(simulator->FindConnectionToCity(kVYRConnectionPowerLine, east), nullptr);
    lines[0]->SetClaimed(false);
    EXPECT_TRUE(lines[1]->IsClaimed());
    EXPECT_TRUE(lines[1]->IsUsable()) << "the two bits are apart";
}

// The neighbour's counts lie in one array property per trip class, the class number being added to
// the base property. The index within the array is the category, and indexes from 9 on are
// ignored, so the three 99s leave no trace.
TEST_F(NeighborConnections, TripsFollowTheNeighboursFirstNineCountsOfEachClass)
{
    Started();
    simulator->AddConnection(kVYRConnectionRoad, 64, 12, false);
    cKWRefPtr<cVYRNeighborConnection> theirs = Stored(east, kVYRConnectionRoad, -1, 12);
    SetPropertyUint32Array(theirs->GetPropertyHolder(), 0xaa9ea81d,
                           {5, 0, 3, 0, 0, 0, 0, 0, 2, 99, 99, 99});
    SetPropertyUint32Array(theirs->GetPropertyHolder(), 0xaa9ea81d + 2, {0, 4});
    auto* connection = static_cast<cVYRNeighborConnection*>(
        simulator->FindConnection(kVYRConnectionRoad, 64, 12));
    // A reference to the connection's own records, so the pushes below feed the update and the
    // later checks see its results without fetching the list again.
    std::vector<sVYRTripRequest>& trips = connection->GetTripSource()->GetTripRecords();
    sVYRTripRequest resizable;
    resizable.needed = 1;
    resizable.state = cVYRNeighborConnection::kResizableTrip;
    trips.push_back(resizable);
    // The neighbour counts 4 for class 2, category 1, while this record holds 6, so the update
    // must take 2 away.
    sVYRTripRequest fixed;
    fixed.needed = 6;
    fixed.capacityKind = 2;
    fixed.subKind = 1;
    trips.push_back(fixed);
    connection->GetTripSource()->UpdateTrips();
    const auto count = [&trips](Uint8 tripClass, Uint8 category)
    {
        Uint32 sum = 0;
        for (const sVYRTripRequest& trip : trips)
            if (trip.capacityKind == tripClass && trip.subKind == category)
                sum += trip.needed;
        return sum;
    };
    EXPECT_EQ(count(0, 0), 5u);
    EXPECT_EQ(trips[0].needed, 5u) << "the resizable record grows";
    EXPECT_EQ(count(0, 2), 3u);
    EXPECT_EQ(count(0, 8), 2u);
    EXPECT_EQ(count(2, 1), 4u) << "the excess leaves the fixed record";
    // The two records put in by hand, plus new ones for class 0 in categories 2 and 8. Counts of
    // zero create no record.
    EXPECT_EQ(trips.size(), 4u) << "nothing beyond the ninth count";
    for (const sVYRTripRequest& trip : trips)
        if (trip.capacityKind == 0 && trip.subKind == 2)
            EXPECT_EQ(trip.flags, 4u);

    // A value changed by hand survives the update because the neighbour's counts are read again
    // only after MarkTripsDirty.
    trips[0].needed = 50;
    connection->GetTripSource()->UpdateTrips();
    EXPECT_EQ(count(0, 0), 50u) << "only once marked dirty";
    connection->MarkTripsDirty();
    theirs->SetUsable(true);
    // Passing false withdraws the neighbour's connection. It is usable at that moment, so its
    // absence is what empties the trips on the refresh.
    east->RegisterConnection(theirs, false);
    connection->RefreshTrips();
    EXPECT_TRUE(trips.empty()) << "without the neighbour's side";
    Sint32 rect[4] = {};
    connection->GetTripSource()->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    // The rectangle names its last cell inclusively, so a single cell has equal corners. It is the
    // outer cell of the crossing, not the inside one.
    EXPECT_EQ(std::vector<Sint32>(rect, rect + 4), (std::vector<Sint32>{64, 12, 64, 12}));
}

TEST_F(NeighborConnections, ThePlayerIsAskedBeforeAConnectionIsMade)
{
    Started();
    EXPECT_TRUE(simulator->ConfirmNeighborConnection(kVYRConnectionRoad, 64, 5, 0))
        << "no dialog: yes";
    cNeighborsDialog dialog;
    simulator->SetConfirmDialog(&dialog);
    EXPECT_FALSE(simulator->ConfirmNeighborConnection(kVYRConnectionRoad, 64, 5, 0));
    dialog.answer = true;
    // CheckConnection puts the same question to the dialog, which makes this the second time it is
    // asked.
    EXPECT_TRUE(simulator->CheckConnection(kVYRConnectionRoad, 64, 5, 0));
    EXPECT_EQ(dialog.asked.size(), 2u);
    simulator->AddConnection(kVYRConnectionRoad, 64, 5, false);
    // An existing connection is refused before the dialog is consulted, so the count of questions
    // stays at 2 even though the dialog would now say yes.
    EXPECT_FALSE(simulator->ConfirmNeighborConnection(kVYRConnectionRoad, 64, 5, 0))
        << "it is there already";
    EXPECT_EQ(dialog.asked.size(), 2u);
    // The simulator was handed the address of a local dialog, so it must let go of it before the
    // test returns.
    simulator->SetConfirmDialog(nullptr);
}

TEST_F(NeighborConnections, RecordKeepsTheCrossingButNotTheTrips)
{
    cKWRefPtr<cVYRNeighborConnection> connection(
        new cVYRNeighborConnection(kVYRConnectionPipe, 64, 9));
    // The tile is worked out from the own city and the cell: x = 64 lies one tile east of (1, 1),
    // giving (2, 1). The record must carry it, since the copy read back is not given a city.
    connection->UpdateNeighborTile(own);
    connection->SetClaimed(true);
    connection->SetUsable(false);
    SetPropertyUint32(connection->GetPropertyHolder(), 0x77, 5);
    connection->GetTrips().push_back(sVYRTripRequest{});
    cScratchSaveFile file;
    cKWRefPtr<cVYRNeighborConnection> back = file.RoundTrip(*connection);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), kVYRConnectionPipe);
    Sint32 x = 0;
    Sint32 z = 0;
    back->GetCell(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(64, 9));
    back->GetNeighborTile(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(2, 1));
    // Two bits are set, one for claimed and one for not usable. Usability is kept inverted, so a
    // fresh connection counts as usable with its bit clear.
    EXPECT_EQ(back->GetFlags(), 3u);
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(back->GetPropertyHolder(), 0x77, value) && value == 5);
    EXPECT_TRUE(back->GetTrips().empty());
    EXPECT_EQ(back->GetClassID(), kVYRNeighborConnectionCID);

    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
    ASSERT_TRUE(connection->Write(*out));
    std::vector<Uint8> bytes = out->bytes;
    // Changes the number that opens the record to one Read does not accept. Read must give up
    // right after those two bytes, before it interprets anything that follows.
    bytes[0] = 2;
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(bytes, true));
    cKWRefPtr<cVYRNeighborConnection> refused(new cVYRNeighborConnection());
    EXPECT_FALSE(refused->Read(*in));
    EXPECT_EQ(in->position, 2u) << "nothing more is read";
}

} // namespace
