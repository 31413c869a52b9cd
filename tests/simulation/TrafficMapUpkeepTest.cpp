/*
 * Drives the fixture's traffic map with application messages and ticks and checks the state it
 * keeps up to date. Insert, usable-change and remove messages move pieces between the waiting
 * ones, the cells and the junction queues. View messages turn the camera's visible rectangle into
 * a rectangle of cells, and junctions that come into it are set up. Another message marks the map
 * dirty, and the next tick then refreshes volumes and turn shares, while the purge walks the grid
 * in slices across ticks.
 */
#include "app/VYRAppMessages.h"
#include "city/VYRViewMessages.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/simulation/TrafficMapFixture.h"
#include "tests/util/FakeClock.h"

#include <array>

class TrafficMapUpkeep : public cTrafficMapTest
{
protected:
    // Makes an occupant of one cell without telling the map about it. The tests hand it over by
    // message or by a direct call.
    cKWRefPtr<cMapTestOccupant> Occupant(Uint32 type, Sint32 x, Sint32 z, Uint32 typeBits)
    {
        return cKWRefPtr<cMapTestOccupant>(new cMapTestOccupant(type, x, z, x, z, typeBits));
    }
    std::array<Sint32, 4> View() const
    {
        // The values are copied into a std::array, which compares as a whole, where a built-in
        // array would decay to a pointer.
        const Sint32(&rect)[4] = network->GetViewRect();
        return {rect[0], rect[1], rect[2], rect[3]};
    }
};

TEST_F(TrafficMapUpkeep, PiecesWaitUntilUsableExceptSubways)
{
    cKWRefPtr<cMapTestOccupant> road = Occupant(kVYROccupantTypeNetwork, 4, 5, kRoad);
    cKWRefPtr<cMapTestOccupant> subway = Occupant(kVYROccupantTypeNetwork, 6, 5, kSubway);
    Send(kVYRMessageInsertOccupant, 0, static_cast<cIVYROccupant*>(road));
    Send(kVYRMessageInsertOccupant, 0, static_cast<cIVYROccupant*>(subway));
    EXPECT_EQ(Map().GetCellPiecesChecked(4, 5), nullptr);
    // With true the search includes waiting pieces, so the road is found although its cell has no
    // record.
    EXPECT_EQ(Map().FindOccupantAt(4, 5, kRoad, true), road.get());
    EXPECT_EQ(Map().GetFirstOccupantAt(6, 5), subway.get());

    // A change to unusable, or of a piece of no transport type, adds nothing.
    Send(kVYRMessageNetworkOccupantUsableChange, 0, static_cast<cIVYROccupant*>(road));
    cKWRefPtr<cMapTestOccupant> pipe =
        Occupant(kVYROccupantTypeNetwork, 8, 5, 1u << kVYRNetworkPipe);
    Send(kVYRMessageNetworkOccupantUsableChange, 1, static_cast<cIVYROccupant*>(pipe));
    EXPECT_EQ(Map().GetCellPiecesChecked(4, 5), nullptr);
    EXPECT_EQ(Map().GetCellPiecesChecked(8, 5), nullptr);
    // Becoming usable takes the road from waiting into its cell, where a search without the
    // waiting pieces finds it too.
    Send(kVYRMessageNetworkOccupantUsableChange, 1, static_cast<cIVYROccupant*>(road));
    EXPECT_EQ(Map().GetFirstOccupantAt(4, 5), road.get());
    EXPECT_EQ(Map().FindOccupantAt(4, 5, kRoad, false), road.get());

    Send(kVYRMessageRemoveOccupant, 0, static_cast<cIVYROccupant*>(road));
    Send(kVYRMessageRemoveOccupant, 0, static_cast<cIVYROccupant*>(subway));
    EXPECT_EQ(Map().GetCellPiecesChecked(4, 5), nullptr);
    EXPECT_EQ(Map().GetCellPiecesChecked(6, 5), nullptr);
    EXPECT_EQ(Map().FindOccupantAt(4, 5, kRoad, true), nullptr);
    // Only the test's own references are left.
    EXPECT_EQ(road->AddRef(), 2u);
    // AddRef returned the new count: one held by road and one just added. A reference kept by the
    // map would have made it 3. This gives the added one back.
    road->Release();
}

TEST_F(TrafficMapUpkeep, RemovedVehiclesLeaveTheCrossings)
{
    cFakePiece& rail = AddPiece(10, 10, kRail);
    cVYRTrafficSignal& entry = Junction(rail);
    cKWRefPtr<cMapTestOccupant> train = Occupant(kVYROccupantTypeVehicle, 10, 10, 0);
    cKWRefPtr<cMapTestOccupant> stranger = Occupant(kVYROccupantTypeVehicle, 10, 10, 0);
    // The group is what sets the train apart from the stranger, as both are vehicles at the same
    // cell.
    train->AddToGroup(0x4005);
    Map().AddWaitingAutomaton(static_cast<cIVYROccupant*>(train), 10, 10);
    // Only a vehicle of the automata's group is looked for.
    Send(kVYRMessageRemoveOccupant, 0, static_cast<cIVYROccupant*>(stranger));
    EXPECT_EQ(entry.queue.size(), 1u);
    Send(kVYRMessageRemoveOccupant, 0, static_cast<cIVYROccupant*>(train));
    EXPECT_TRUE(entry.queue.empty());
    EXPECT_EQ(entry.dirty, 1);
}

TEST_F(TrafficMapUpkeep, TheViewFollowsTheCameraByZoomAndScroll)
{
    sVYRTrafficCameraView camera;
    camera.visibleRect[0] = 160;
    camera.visibleRect[1] = 320;
    camera.visibleRect[2] = 320;
    camera.visibleRect[3] = 480;
    camera.zoom = 4;
    const std::array<Sint32, 4> zero = {0, 0, 0, 0};
    // World units become cells at 16 to one, with 5 cells added on each side: 160 / 16 - 5 = 5 and
    // 480 / 16 + 5 = 35.
    const std::array<Sint32, 4> seen = {5, 15, 25, 35};
    const struct
    {
        Uint32 message;
        Float32 x;
        std::array<Sint32, 4> view;
    } steps[] = {
        {kVYRMessageViewTChange3, 39, zero},
        {kVYRMessageMouseScrollBegin, 41, zero},
        {kVYRMessageViewTChange3, 41, zero},
        {kVYRMessageMouseScrollEnd, 41, seen},
    };
    // The camera has to be set before the message that makes the map look at it. At zoom 4 a move
    // of 39 is too short and 41 is enough, but not during a scroll. The end of the scroll takes
    // the view at once.
    for (const auto& step : steps)
    {
        camera.position[0] = step.x;
        Map().SetCameraView(camera);
        Send(step.message);
        EXPECT_EQ(View(), step.view) << step.x;
    }
    // The end of a scroll keeps the last accepted position, from which moves count.
    camera.visibleRect[0] = 0;
    camera.position[0] = 0;
    Map().SetCameraView(camera);
    // The scroll ended at 41, but moves still count from 0. A camera at 0 has therefore not moved,
    // and the new left edge is not taken.
    Send(kVYRMessageViewTChange3);
    EXPECT_EQ(View(), seen);
    camera.position[0] = 41;
    Map().SetCameraView(camera);
    Send(kVYRMessageViewTChange3);
    EXPECT_EQ(View(), (std::array<Sint32, 4>{0, 15, 25, 35}));
    // Counted from the 41 just accepted, this is a move of 39 and again too short.
    camera.position[0] = 2;
    Map().SetCameraView(camera);
    Send(kVYRMessageViewTChange3);
    EXPECT_EQ(View(), (std::array<Sint32, 4>{0, 15, 25, 35}));

    // Near the edges the rectangle is clamped to the grid.
    camera.visibleRect[0] = -100;
    camera.visibleRect[1] = 16;
    camera.visibleRect[2] = 63 * 16;
    camera.visibleRect[3] = 5000;
    Map().SetCameraView(camera);
    // This message takes the view whatever the distance, as the camera is still 39 from its
    // accepted position. The sides come to 1 - 5 = -4 and 63 + 5 = 68 and are clamped to 0 and 63.
    Send(kVYRMessageViewZRChange3);
    EXPECT_EQ(View(), (std::array<Sint32, 4>{0, 0, 63, 63}));
}

TEST_F(TrafficMapUpkeep, OnlyJunctionsEnteringTheViewAreRebuilt)
{
    cFakePiece& inside = AddPiece(20, 20, kRoad);
    cFakePiece& later = AddPiece(40, 20, kRoad);
    cVYRTrafficSignal& first = Junction(inside);
    cVYRTrafficSignal& second = Junction(later);
    ShowCells(20, 20, 20, 20);
    EXPECT_EQ(first.approach[0].mode, kVYRSignalLight);
    EXPECT_EQ(second.approach[0].mode, kVYRSignalUncontrolled);
    // A stop set by hand marks the first junction. A rebuild would turn it back into a light, so
    // it tells whether the junction was left alone.
    first.approach[0].mode = kVYRSignalStop;
    ShowCells(20, 20, 40, 20);
    EXPECT_EQ(first.approach[0].mode, kVYRSignalStop);
    EXPECT_EQ(second.approach[0].mode, kVYRSignalLight);
}

TEST_F(TrafficMapUpkeep, TurnSharesFollowTheVolumes)
{
    cFakePiece& piece = AddPiece(10, 10, kRoad);
    cVYRTrafficMapPiece& record = *Map().GetCellPieces(10, 10);
    // The expected shares fit volume[i] * volume[j] / sum * factor, rounded, with 0 from a side to
    // itself. For 30, 10, 0, 20 the sum is 60, and side 0 to side 1 gets 30 * 10 / 60 = 5. The
    // last case would pass 65535 and is held there.
    const struct
    {
        std::array<Uint16, 4> volume;
        Float32 factor;
        std::array<std::array<Uint16, 4>, 4> shares;
    } cases[] = {
        {{0, 0, 0, 0}, 1, {}},
        {{10, 0, 10, 0}, 1, {{{0, 0, 5, 0}, {}, {5, 0, 0, 0}, {}}}},
        {{10, 0, 10, 0}, 1.5f, {{{0, 0, 8, 0}, {}, {8, 0, 0, 0}, {}}}},
        {{30, 10, 0, 20}, 1, {{{0, 5, 0, 10}, {5, 0, 0, 3}, {}, {10, 3, 0, 0}}}},
        {{65535, 0, 0, 65535}, 3, {{{0, 0, 0, 65535}, {}, {}, {65535, 0, 0, 0}}}},
    };
    for (const auto& c : cases)
    {
        sVYRSignalTuning tuning = Map().GetSignalTuning();
        // Both factors are set alike, so the result does not depend on which of them applies.
        tuning.turnShareFactor[0] = tuning.turnShareFactor[1] = c.factor;
        Map().SetSignalTuning(tuning);
        std::copy(c.volume.begin(), c.volume.end(), record.edgeWeight);
        // A left-over share from a side to itself, which the refresh has to clear.
        record.turnTable[1][1] = 77;
        Map().RefreshTurnShares(&piece, record);
        for (Uint32 i = 0; i < 4; ++i)
            for (Uint32 j = 0; j < 4; ++j)
                EXPECT_EQ(record.turnTable[i][j], c.shares[i][j]) << i << j << " " << c.factor;
    }

    // The volumes ahead are added at the next piece's open sides, by the depth.
    cFakePiece& ahead = AddPiece(11, 10, kRoad);
    const Uint16 aheadVolume[4] = {50, 8, 6, 4};
    std::copy_n(aheadVolume, 4, Map().GetCellPieces(11, 10)->edgeWeight);
    // The next piece has 8 + 6 + 4 = 18 on its other sides, while the 50 on side 0 faces back and
    // is left out. Depths 1, 2 and 4 add 0, 9 and 14 to the 10, which fits 18 * (depth - 1) /
    // depth, rounded.
    const struct
    {
        Uint8 depth;
        Uint16 volume;
    } depths[] = {{1, 10}, {2, 19}, {4, 24}};
    for (const auto& d : depths)
    {
        sVYRSignalTuning tuning = Map().GetSignalTuning();
        tuning.spreadDepth = d.depth;
        Map().SetSignalTuning(tuning);
        // The refresh adds to the volumes in place, so they are set anew for each depth or the
        // additions would pile up.
        const Uint16 volume[4] = {0, 0, 10, 0};
        std::copy_n(volume, 4, record.edgeWeight);
        Map().RefreshTurnShares(&piece, record);
        EXPECT_EQ(record.edgeWeight[2], d.volume) << int(d.depth);
    }
    static_cast<void>(ahead);
}

TEST_F(TrafficMapUpkeep, TicksRefreshWhenDirtyAndPurgeInSlices)
{
    cFakeClock clock;
    cFakePiece& piece = AddPiece(10, 10, kRoad);
    static_cast<void>(piece);
    ShowCells(10, 10, 10, 10);
    cVYRTrafficMapPiece& record = *Map().GetCellPieces(10, 10);
    record.edgeWeight[0] = record.edgeWeight[2] = 10;
    // A planted value that shows whether a refresh has run.
    record.turnTable[0][2] = 9;
    Tick(10);
    EXPECT_EQ(record.turnTable[0][2], 9);
    Send(kMsgTrafficMapChanged);
    EXPECT_TRUE(Map().IsDirty());
    Tick(10);
    EXPECT_FALSE(Map().IsDirty());
    // The refresh works the volumes out again. With no traffic on the map, the 10s set by hand go
    // to 0 along with the share.
    EXPECT_EQ(record.edgeWeight[0], 0);
    EXPECT_EQ(record.turnTable[0][2], 0);

    // A step runs once a second of ticks, and stops once 5 ms have gone by.
    Sint32 x = 0;
    Sint32 z = 0;
    // The ticks so far make 10 + 10 + 600 = 620 ms, short of a second, so the purge has not
    // started and the cursor still reads -1.
    Tick(600);
    Map().GetPurgeCursor(x, z);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(z, -1);
    clock.SetStep(1000000);
    // At 1220 ms a slice runs. Time now moves as the clock is read, so the slice stops at cell 5,
    // and the next one goes on from there to 10.
    Tick(600);
    Map().GetPurgeCursor(x, z);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(z, 0);
    Tick(1000);
    Map().GetPurgeCursor(x, z);
    EXPECT_EQ(x, 10);
    // Without time passing it walks to the end of the grid and starts over.
    clock.SetStep(0);
    Tick(1000);
    Map().GetPurgeCursor(x, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(z, 0);
}

TEST_F(TrafficMapUpkeep, TheCityViewsCameraReplacesTheOneHandedIn)
{
    sVYRTrafficCameraView handedIn;
    // If this camera were used, the view would come out as 0, 0, 6, 6, since 16 / 16 + 5 = 6.
    handedIn.visibleRect[2] = 16;
    handedIn.visibleRect[3] = 16;
    Map().SetCameraView(handedIn);
    cVYRViewTransform view;
    view.valid = true;
    // Cells come from x and z. The y bounds have no part in the expected rectangle.
    view.view.boundsMin = {160, -50, 320};
    view.view.boundsMax = {320, 300, 480};
    view.zoomIndex = 4;
    VYRSetCurrentViewTransform(&view);
    Send(kVYRMessageViewZRChange3);
    EXPECT_EQ(View(), (std::array<Sint32, 4>{5, 15, 25, 35}));
    // A move of the eye below the zoom's threshold keeps the rectangle.
    view.view.boundsMin.x = 0;
    view.eye = {30, 0, 0};
    Send(kVYRMessageViewTChange3);
    EXPECT_EQ(View(), (std::array<Sint32, 4>{5, 15, 25, 35}));
    view.eye = {41, 0, 0};
    Send(kVYRMessageViewTChange3);
    EXPECT_EQ(View(), (std::array<Sint32, 4>{0, 15, 25, 35}));
    // A view not computed yet leaves the last camera.
    view.valid = false;
    // If this edge were read, the left side would become 320 / 16 - 5 = 15.
    view.view.boundsMin.x = 320;
    Send(kVYRMessageViewZRChange3);
    EXPECT_EQ(View(), (std::array<Sint32, 4>{0, 15, 25, 35}));
    // The current view is global and view is a local, so the pointer has to be cleared before the
    // function ends. The checks above are EXPECTs, which do not return early, so this line is
    // reached even when one fails.
    VYRSetCurrentViewTransform(nullptr);
}

