/*
 * Follows fire plane dispatches from the order to the vehicle's return, and checks that ids, unit
 * masks, pylons, markers and messages agree at each stage. Most tests place a station, dispatch,
 * then report vehicle events or end the dispatch, and compare the queue's messages. State lives in
 * the manager's records, and GetDispatchInfo gives a copy that can outlast the record. Saving,
 * damaged data and the release of references are covered too, and the last test runs a second
 * manager under a city view.
 */
#include "city/cIVYRPylonOccupant.h"
#include "render/markers/cVYRMarkerManager.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RendererRig.h"
#include "tests/simulation/DispatchFixture.h"

#include <cmath>

namespace
{

using cDispatchManager = cDispatchTest;

// The one type with a source in this fixture; other types are used below to see a request turned
// down.
constexpr Uint32 kPlane = kVYRDispatchTypeFirePlane;

// Each dispatch's messages carry its own unit, the vehicle's automaton, from its begin to its
// end: the sounds of two dispatches are told apart by it. A dispatch that sent no vehicle
// carries none.
TEST_F(cDispatchManager, EachDispatchsMessagesCarryItsOwnUnit)
{
    // Two units are needed, so that both dispatches are out at once with different vehicles.
    Station(2);
    const Uint32 first = manager->Dispatch(kPlane, 100, 200);
    cIVYRAutomaton* firstUnit = &LastAutomaton();
    const Uint32 second = manager->Dispatch(kPlane, 300, 200);
    cIVYRAutomaton* secondUnit = &LastAutomaton();
    ASSERT_NE(firstUnit, secondUnit);
    Delivered();
    // Copied, because the next Delivered() empties the recorder's list.
    const auto begun = recorder.units;
    // Reported by the second vehicle only, so the active message must carry the second unit
    // although the first dispatch is also running.
    LastAutomaton().Report(kVYRAutomataEventCategoryCode, 5);
    EXPECT_TRUE(manager->EndDispatch(first));
    EXPECT_TRUE(manager->EndDispatch(second));
    Delivered();
    using tUnits = std::vector<std::pair<Uint32, cIKWUnknown*>>;
    EXPECT_EQ(begun, (tUnits{{first, firstUnit}, {second, secondUnit}}));
    EXPECT_EQ(recorder.units,
              (tUnits{{second, secondUnit}, {first, firstUnit}, {second, secondUnit}}))
        << "active, then each end";
    aircraft.refuse = true;
    const Uint32 failed = manager->Dispatch(kPlane, 100, 200);
    EXPECT_EQ(failed, 0u);
    Delivered();
    // The failed attempt had taken id 3 before the vehicle was refused, so its end message carries
    // that id and no unit.
    EXPECT_EQ(recorder.units, (tUnits{{3, nullptr}})) << "an end without a vehicle";
}

TEST_F(cDispatchManager, IdsCountFromOneAndAFailedDispatchUsesItsId)
{
    // Two units are enough for three attempts because the failed one gives its unit back;
    // otherwise the third would be refused.
    Station(2);
    EXPECT_EQ(manager->Dispatch(kPlane, 100, 200), 1u);
    aircraft.refuse = true;
    EXPECT_EQ(manager->Dispatch(kPlane, 100, 200), 0u);
    aircraft.refuse = false;
    EXPECT_EQ(manager->Dispatch(kPlane, 100, 200), 3u);
    // The failed one ends its record: an end without a beginning, and its unit is home again.
    const auto delivered = Delivered();
    const std::vector<std::tuple<Uint32, Uint32, Uint32>> expected = {
        {kMessageTypeDispatchBegin, kPlane, 1},
        {kMessageTypeDispatchEnd, kPlane, 2},
        {kMessageTypeDispatchBegin, kPlane, 3}};
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(manager->CountDispatches(kPlane), 2u);
    // No source for fire trucks is set up here, so there is nothing to send.
    EXPECT_EQ(manager->Dispatch(kVYRDispatchTypeFireTruck, 1, 1), 0u);
}

TEST_F(cDispatchManager, DispatchSendsTheNearestUnitToTheTargetOnTheGround)
{
    cTestOccupant& station = Station(2);
    const Uint32 id = manager->Dispatch(kPlane, 100, 200);
    cVYRDispatchRecord record;
    ASSERT_TRUE(manager->GetDispatchInfo(id, record));
    EXPECT_EQ(record.station.get(), &station);
    EXPECT_EQ(record.unitNumber, 1u);
    EXPECT_EQ(record.target[0], 100.0f);
    // The caller gives only x and z; the height is the flat terrain's 10.
    EXPECT_EQ(record.target[1], 10.0f);
    EXPECT_EQ(record.target[2], 200.0f);
    ASSERT_EQ(aircraft.created.size(), 1u);
    const auto& [group, origin, x, z, flags] = aircraft.created[0];
    EXPECT_EQ(group, kTestPlaneGroup);
    EXPECT_EQ(origin, &station);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(z, 200.0f);
    EXPECT_EQ(flags, 0x11882u);
    cTestAutomaton& automaton = LastAutomaton();
    EXPECT_EQ(automaton.dispatchId, id);
    EXPECT_EQ(automaton.unitNumber, 1u);
    EXPECT_EQ(automaton.state, kVYRDispatchStateEnRoute);
    EXPECT_EQ(automaton.listeners.size(), 1u);
    // Both planes at home make 0b11. Sending unit 1 clears bit 0, which leaves 0b10.
    EXPECT_EQ(Property(station, kTestPlaneMask), 0b10u);
    ASSERT_TRUE(record.pylon);
    EXPECT_EQ(record.pylon->GetNumber(), 1u);
    // The pylon is styled by its dispatch type; its kind follows the vehicle's state.
    EXPECT_EQ(record.pylon->GetStyle(), kPlane);
    EXPECT_EQ(record.pylon->GetKind(), kVYRDispatchStateEnRoute);
    EXPECT_EQ(record.pylon->GetState(), 1u);
    // The vehicle is labelled with its unit number, in the kind of a unit outside the working
    // groups.
    cVYRMarkerManager* markers = manager->GetMarkerManager();
    ASSERT_NE(markers, nullptr);
    const cVYRMarkerRecord* marker = markers->FindRecord(record.markerHandle);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->kind, 1u);
    EXPECT_EQ(marker->number, 1);
    EXPECT_EQ(marker->object.get(), automaton.GetOccupant());
    // Ending the dispatch lets the marker fade out.
    EXPECT_TRUE(manager->EndDispatch(id));
    // Looked up again by handle. The test's copy of the record still has it although the dispatch
    // is over, and the marker is still there, flagged as on its way out.
    marker = markers->FindRecord(record.markerHandle);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->flags & cVYRMarkerRecord::kFlagRemoving);
}

TEST_F(cDispatchManager, AllUnitsOutRefusesUnlessAPylonIsPicked)
{
    Station(1);
    const Uint32 id = manager->Dispatch(kPlane, 100, 200);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(manager->Dispatch(kPlane, 300, 300), 0u);
    // No id is spent when all units are out. That differs from a refused vehicle, which uses one
    // up.
    EXPECT_EQ(manager->GetLastId(), 1u);

    // Picking the pylon of the unit that is out moves the same vehicle.
    cVYRDispatchRecord record;
    ASSERT_TRUE(manager->GetDispatchInfo(id, record));
    // With a pylon selected, the next dispatch applies to that pylon's unit instead of looking for
    // a free one.
    manager->SetSelectedPylon(record.pylon.get());
    EXPECT_EQ(record.pylon->GetState(), 2u);
    // Drops the first begin, so that the one compared below can only come from the redirection.
    Delivered();
    EXPECT_EQ(manager->Dispatch(kPlane, 300, 400), id);
    ASSERT_EQ(aircraft.redirected.size(), 1u);
    EXPECT_EQ(std::get<0>(aircraft.redirected[0]), &LastAutomaton());
    EXPECT_EQ(std::get<1>(aircraft.redirected[0]), 300.0f);
    // Still one vehicle made: the second order went through SetUpAutomaton, not through creation.
    EXPECT_EQ(aircraft.created.size(), 1u);
    ASSERT_TRUE(manager->GetDispatchInfo(id, record));
    EXPECT_EQ(record.target[2], 400.0f);
    const std::vector<std::tuple<Uint32, Uint32, Uint32>> again = {
        {kMessageTypeDispatchBegin, kPlane, id}};
    // A redirected vehicle begins again under its old id, with no end in between.
    EXPECT_EQ(Delivered(), again);
}

// A dispatch that sends nothing names why, for the tool to tell the player: the point lies off
// the city, no station keeps the units, every unit is out, no automaton carries their group, or
// the vehicle found no way there; one that goes out, or may, names nothing.
TEST_F(cDispatchManager, ADispatchThatSendsNothingNamesWhy)
{
    // units is the size of the station, with 0 for no station; oneOut sends a plane first; served
    // says whether the plane's group has automata; refused makes creation fail. The far edge is at
    // 64 * 16 = 1024, so 1032 lies just outside.
    const struct
    {
        const char* name;
        Float32 x;
        Sint32 units;
        bool oneOut;
        bool served;
        bool refused;
        Uint32 why;
    } cases[] = {
        {"sent", 100, 2, false, true, false, 0},
        {"off the city", -40, 2, false, true, false, kVYRDispatchRefusedOffCity},
        {"beyond its far edge", 64 * 16 + 8, 2, false, true, false, kVYRDispatchRefusedOffCity},
        {"no station", 100, 0, false, true, false, kVYRDispatchRefusedNoUnits},
        {"every unit out", 100, 1, true, true, false, kVYRDispatchRefusedAllOut},
        {"no automaton of the group", 100, 2, false, false, false, kVYRDispatchRefusedNoVehicle},
        {"no way there", 100, 2, false, true, true, kVYRDispatchRefusedNoRoad},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ends what the previous case left running, so each case starts with its own units only.
        manager->EndAllDispatches();
        if (c.units > 0)
            Station(c.units);
        if (c.oneOut)
            ASSERT_NE(manager->Dispatch(kPlane, 50, 50), 0u);
        aircraft.groups = c.served ? std::set<Uint32>{kTestPlaneGroup} : std::set<Uint32>{};
        aircraft.refuse = c.refused;
        const bool may = manager->CanDispatch(kPlane, c.x, 200);
        // CanDispatch looks at the city bounds and the station only. With one unit already out it
        // still says yes, and the Dispatch that follows fails.
        EXPECT_EQ(may, c.units > 0 && c.why != kVYRDispatchRefusedOffCity);
        // A yes also clears the reason of an earlier refusal, so a stale one is not reported.
        EXPECT_EQ(manager->GetRefusal(), may ? 0u : c.why);
        const Uint32 id = manager->Dispatch(kPlane, c.x, 200);
        EXPECT_EQ(id != 0, c.why == 0);
        EXPECT_EQ(manager->GetRefusal(), c.why);
        // The source was told of each station by hand and must be told of its removal while the
        // station is still held; the list is cleared after that.
        for (const auto& station : stations)
            source->OnRemoveOccupant(station.get());
        stations.clear();
        aircraft.groups = {kTestPlaneGroup};
        aircraft.refuse = false;
    }
}

TEST_F(cDispatchManager, AutomataEventsMoveTheDispatchThroughItsStates)
{
    cTestOccupant& station = Station(2);
    const Uint32 id = manager->Dispatch(kPlane, 100, 200);
    cTestAutomaton& automaton = LastAutomaton();
    cVYRDispatchRecord record;
    ASSERT_TRUE(manager->GetDispatchInfo(id, record));
    // A reference of the test's own, so the pylon can still be read once the record is emptied and
    // the dispatch has ended.
    cKWRefPtr<cIVYRPylonOccupant> pylon = record.pylon;
    record = {};
    Delivered();
    // The pylon shows every state the vehicle reports, also one that changes nothing else.
    for (Uint32 state : {5u, 5u, 4u, 6u})
    {
        // The reports are 5, 5, 4, 6. The first 5 makes the dispatch active and the second adds no
        // message; the fall through 4 and 6 gives a single inactive one.
        automaton.Report(kVYRAutomataEventCategoryCode, state);
        EXPECT_EQ(pylon->GetKind(), state);
    }
    // State 0 means the vehicle is done: the record goes and the unit is home.
    automaton.Report(kVYRAutomataEventCategoryCode, 0);
    const std::vector<std::tuple<Uint32, Uint32, Uint32>> expected = {
        {kMessageTypeDispatchActive, kPlane, id},
        {kMessageTypeDispatchInactive, kPlane, id},
        {kMessageTypeDispatchEnd, kPlane, id}};
    EXPECT_EQ(Delivered(), expected);
    EXPECT_FALSE(manager->GetDispatchInfo(id, record));
    // Both bits are set again, so the ended dispatch returned its unit.
    EXPECT_EQ(Property(station, kTestPlaneMask), 0b11u);

    const Uint32 second = manager->Dispatch(kPlane, 100, 200);
    // The second way to end: an event of its own, without passing through state 0.
    LastAutomaton().Report(kVYRAutomataEventDispatchEnded, 0);
    EXPECT_FALSE(manager->GetDispatchInfo(second, record));

    // Other kinds and unknown automata.
    cKWRefPtr<cKWMessage> event = KWCreateMessage(kVYRMessageAutomataEvent);
    event->SetDataPointer(1, static_cast<cIVYRAutomaton*>(&automaton));
    event->SetData2(9);
    // A kind the manager does not know is left for others, so the answer is false. Kind 3 is
    // taken, although this automaton's dispatch is long over.
    EXPECT_FALSE(manager->DoMessage(event));
    event->SetData2(3);
    EXPECT_TRUE(manager->DoMessage(event));
}

TEST_F(cDispatchManager, PylonsStandAlongTheLotDiagonalWithGapsForUnitsOut)
{
    cTestOccupant& station = Station(3);
    // Units 1 and 3 are home and unit 2 is out. The mask is written before the pylons are shown,
    // since they are made from it.
    SetPropertyUint32(station.GetPropertyHolder(), kTestPlaneMask, 0b101);
    ASSERT_TRUE(manager->ShowPylons(kPlane));
    const auto shown = manager->GetShownPylons();
    ASSERT_EQ(shown.size(), 2u);
    // Cells 2..3 run from world (32, 32) to (64, 64).
    const struct
    {
        Uint16 number;
        Float32 x;
    } expected[] = {{1, 40.0f}, {3, 56.0f}};
    // Three units divide the diagonal from 32 to 64 into four steps of 8: unit 1 at 40, unit 2 at
    // 48, unit 3 at 56. Unit 2 is out and its place stays empty, so the others do not move up.
    for (size_t i = 0; i < shown.size(); ++i)
    {
        Float32 position[3] = {};
        shown[i]->GetOccupant()->GetPosition(position);
        EXPECT_EQ(shown[i]->GetNumber(), expected[i].number);
        EXPECT_NEAR(position[0], expected[i].x, 1e-3);
        EXPECT_NEAR(position[2], expected[i].x, 1e-3);
        EXPECT_EQ(position[1], 10.0f);
        EXPECT_EQ(shown[i]->GetState(), 1u);
        EXPECT_EQ(shown[i]->GetStyle(), kPlane);
        // Kind 0 is a unit at home; a pylon that is out shows its vehicle's state instead.
        EXPECT_EQ(shown[i]->GetKind(), 0u);
        EXPECT_EQ(shown[i]->GetTarget(), &station);
    }
    EXPECT_TRUE(manager->ShowPylons(kPlane));
    // Showing the same type twice keeps the same pylon objects, so pointers to them stay good.
    EXPECT_EQ(manager->GetShownPylons(), shown);
    EXPECT_EQ(manager->CountAvailableUnits(kPlane), 2u);
    // Hiding a type that is not shown returns false and leaves the planes' pylons standing.
    EXPECT_FALSE(manager->HidePylons(kVYRDispatchTypePoliceCar));
    EXPECT_TRUE(manager->HidePylons(kPlane));
    EXPECT_TRUE(manager->GetShownPylons().empty());
    EXPECT_EQ(manager->GetShownType(), kVYRDispatchTypeNone);
    EXPECT_FALSE(manager->ShowPylons(kVYRDispatchTypePoliceCar));
}

TEST_F(cDispatchManager, ALoneUnitStandsAtItsStationAndComesBackToTheMiddleOfItsLot)
{
    Station(1);
    ASSERT_TRUE(manager->ShowPylons(kPlane));
    ASSERT_EQ(manager->GetShownPylons().size(), 1u);
    cIVYRPylonOccupant* pylon = manager->GetShownPylons()[0].get();
    Float32 position[3] = {};
    pylon->GetOccupant()->GetPosition(position);
    // Cells 2 and 3 run from 32 to 64, so the middle is 48 on both axes.
    EXPECT_EQ(position[0], 48.0f);
    EXPECT_EQ(position[2], 48.0f);

    const Uint32 id = manager->Dispatch(kPlane, 300, 300);
    // A unit that goes out leaves the list of shown pylons, but its pylon lives on in the dispatch
    // record and moves to the target.
    EXPECT_TRUE(manager->GetShownPylons().empty());
    EXPECT_EQ(manager->GetAutomatonForPylon(pylon), &LastAutomaton());
    pylon->GetOccupant()->GetPosition(position);
    EXPECT_EQ(position[0], 300.0f);
    EXPECT_EQ(pylon->GetKind(), kVYRDispatchStateEnRoute);
    LastAutomaton().Report(kVYRAutomataEventCategoryCode, 5);
    EXPECT_TRUE(manager->EndDispatch(id));
    // The id is gone after the first end, so ending it twice is harmless and reports false.
    EXPECT_FALSE(manager->EndDispatch(id));
    ASSERT_EQ(manager->GetShownPylons().size(), 1u);
    // The very same pylon comes back, not a new one for the unit.
    EXPECT_EQ(manager->GetShownPylons()[0].get(), pylon);
    pylon->GetOccupant()->GetPosition(position);
    EXPECT_NEAR(position[0], 48.0f, 1e-3);
    EXPECT_NEAR(position[2], 48.0f, 1e-3);
    EXPECT_EQ(pylon->GetKind(), 0u);
    EXPECT_EQ(pylon->GetState(), 1u);
}

TEST_F(cDispatchManager, RecallingAPylonEndsItsDispatchAndStandsItAtHome)
{
    Station(2);
    ASSERT_TRUE(manager->ShowPylons(kPlane));
    const Uint32 id = manager->Dispatch(kPlane, 300, 300);
    cVYRDispatchRecord record;
    ASSERT_TRUE(manager->GetDispatchInfo(id, record));
    // Keeps the pylon alive on its own while the record copy, with its other references, is
    // emptied.
    cKWRefPtr<cIVYRPylonOccupant> pylon = record.pylon;
    record = {};
    LastAutomaton().Report(kVYRAutomataEventCategoryCode, 4);
    EXPECT_TRUE(manager->RecallPylon(pylon.get()));
    EXPECT_EQ(pylon->GetKind(), 0u);
    EXPECT_EQ(manager->CountDispatches(kPlane), 0u);
    // One pylon stayed at home and the recalled one joins it, which makes two.
    EXPECT_EQ(manager->GetShownPylons().size(), 2u);
    // A pylon at home has no dispatch to end. The count below stays at 2, so the refused call
    // added no second entry.
    EXPECT_FALSE(manager->RecallPylon(pylon.get()));
    EXPECT_EQ(manager->GetShownPylons().size(), 2u);
}

TEST_F(cDispatchManager, ADemolishedStationDropsItsDispatchesWithoutEndingThem)
{
    cTestOccupant& station = Station(3);
    cTestOccupant& other = Station(1, 10, 10);
    ASSERT_TRUE(manager->ShowPylons(kPlane));
    // The target lies beside the first station at (48, 48) and far from the other at (176, 176),
    // so a plane of the first is sent.
    const Uint32 id = manager->Dispatch(kPlane, 40, 40);
    cTestAutomaton& automaton = LastAutomaton();
    manager->SetSelectedPylon(manager->GetShownPylons()[0].get());
    // Delivers the begin now: it would show up in the check below, and until delivery it holds a
    // reference to the vehicle.
    Delivered();

    cKWRefPtr<cKWMessage> removed = KWCreateMessage(kVYRMessageRemoveOccupant);
    // Stored as the occupant interface, which is the type the receiver reads back from the untyped
    // pointer.
    removed->SetDataPointer(1, static_cast<cIVYROccupant*>(&station));
    EXPECT_TRUE(manager->DoMessage(removed));
    cVYRDispatchRecord record;
    EXPECT_FALSE(manager->GetDispatchInfo(id, record));
    EXPECT_TRUE(automaton.removed);
    EXPECT_EQ(automaton.refs, 0u);
    // The vehicle is dismissed without an end message, so listeners must not count on one after a
    // demolition.
    EXPECT_TRUE(Delivered().empty());
    // The selected pylon belonged to the lost station; a selection kept here would point at a unit
    // that no longer exists.
    EXPECT_EQ(manager->GetSelectedPylon(), nullptr);
    ASSERT_EQ(manager->GetShownPylons().size(), 1u);
    EXPECT_EQ(manager->GetShownPylons()[0]->GetTarget(), &other);
}

TEST_F(cDispatchManager, DispatchIdsStopAtTheMaximum)
{
    Station(3);
    const Uint32 first = manager->Dispatch(kPlane, 1, 1);
    manager->Dispatch(kPlane, 1, 1);
    const struct
    {
        Uint32 max;
        std::vector<Uint32> ids;
    } cases[] = {{0, {0, 0}}, {1, {first, 0}}, {5, {first, first + 1}}};
    for (const auto& c : cases)
    {
        // Filled with zeros, so entries the call does not write stay 0. With a maximum of 1 the
        // result is the first id and 0.
        std::vector<Uint32> ids(2, 0);
        // The maximum is the capacity of the array; above the number of running dispatches it has
        // no effect, and with 5 only two ids are written.
        manager->GetDispatchIds(kPlane, ids.data(), &c.max);
        EXPECT_EQ(ids, c.ids) << c.max;
    }
}

TEST_F(cDispatchManager, DisasterEndReachesEveryVehicle)
{
    Station(2);
    manager->Dispatch(kPlane, 1, 1);
    manager->Dispatch(kPlane, 1, 1);
    cKWRefPtr<cKWMessage> ended = KWCreateMessage(kMessageTypeDisasterPeriodEnded);
    EXPECT_TRUE(manager->DoMessage(ended));
    // Both vehicles are counted once, so the message is passed on to each without repeats.
    for (const auto& automaton : aircraft.automata)
        EXPECT_EQ(automaton->disasterEnds, 1u);
}

TEST_F(cDispatchManager, RecordKeepsTheLastIdAndALoadShowsNoPylons)
{
    // The loader has to be able to create the stations again, so their class must be registered
    // before the round trip.
    ASSERT_TRUE(VYRRegisterTestOccupantClass());
    Station(3);
    ASSERT_TRUE(manager->ShowPylons(kPlane));
    manager->Dispatch(kPlane, 1, 1);
    manager->Dispatch(kPlane, 2, 2);
    // Through a save file, so that the dispatches' stations come back as a save brings them.
    cScratchSaveFile file;
    cKWRefPtr<cVYRDispatchManager> loaded = file.RoundTrip(*manager);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetLastId(), 2u);
    EXPECT_EQ(loaded->CountDispatches(kPlane), 2u);
    cVYRDispatchRecord record;
    ASSERT_TRUE(loaded->GetDispatchInfo(2, record));
    EXPECT_EQ(record.target[0], 2.0f);
    // The second dispatch took unit 2, and the number survives the save with the record.
    EXPECT_EQ(record.unitNumber, 2u);
    ASSERT_NE(record.station, nullptr) << "the station comes back";
    EXPECT_EQ(Property(*record.station, kTestPlaneCount), 3u);
    // The shown type is read back from the save, and Init then resets it, so it is to be checked
    // before Init.
    EXPECT_EQ(loaded->GetShownType(), kPlane);
    loaded->Init();
    EXPECT_EQ(loaded->GetShownType(), kVYRDispatchTypeNone);
    EXPECT_TRUE(loaded->GetShownPylons().empty());
    EXPECT_EQ(loaded->GetSelectedPylon(), nullptr);
    loaded->Shutdown();
}

TEST_F(cDispatchManager, DamagedRecordsAreRefused)
{
    cBytesWriteStream out;
    // Nothing has been dispatched, so the record is a short one with zero counts, and the offsets
    // below fall on its header.
    ASSERT_TRUE(manager->Write(out));
    const struct
    {
        size_t offset;
        Uint8 value;
    } damage[] = {
        {1, 3},    // version
        {2, 0x7f}, // a record count far beyond any record
    };
    for (const auto& d : damage)
    {
        // A fresh copy for each case, so that one damage does not hide another.
        std::vector<Uint8> bytes = out.bytes;
        bytes[d.offset] = d.value;
        cBytesReadStream in(bytes);
        cKWRefPtr<cVYRDispatchManager> loaded(new cVYRDispatchManager());
        EXPECT_FALSE(loaded->Read(in)) << d.offset;
        // A refused read leaves no half-loaded dispatches behind.
        EXPECT_EQ(loaded->CountDispatches(kPlane), 0u);
    }
    // A shown-pylon count beyond any record.
    std::vector<Uint8> bytes = out.bytes;
    bytes[bytes.size() - 8] = 0x7f;
    cBytesReadStream in(bytes);
    EXPECT_FALSE(cKWRefPtr<cVYRDispatchManager>(new cVYRDispatchManager())->Read(in));
}

TEST_F(cDispatchManager, RunningRecordsLetGoOfTheirReferencesWithTheManager)
{
    Station(2);
    manager->Dispatch(kPlane, 1, 1);
    cTestAutomaton& automaton = LastAutomaton();
    EXPECT_EQ(automaton.refs, 2u) << "the record's, and the posted begin's until it is delivered";
    Delivered();
    // Delivering the begin drops the message's reference, which leaves the record's alone.
    EXPECT_EQ(automaton.refs, 1u);
    manager->Shutdown();
    // Shutdown does not end the dispatches. The record, and with it the vehicle's reference, lasts
    // until the manager itself is destroyed.
    EXPECT_EQ(manager->CountDispatches(kPlane), 1u);
    // The slot and the cache hold plain pointers, so both are cleared before the last reference
    // goes.
    testCity->subsystems[kVYRSubsystemDispatchManager] = nullptr;
    CacheCitySubsystems();
    manager.Reset();
    EXPECT_EQ(automaton.refs, 0u);
    // TearDown shuts the manager down without asking whether there is one, so it gets a new one.
    manager = new cVYRDispatchManager();
}

} // namespace

namespace
{

// The city view the markers keep to: its mode and its child windows.
class cMarkerView final : public cView3DWinPlain
{
public:
    Uint32 GetViewLevelValue() const override { return mode; }
    // Adds no windows and only counts the question, which shows whether the markers reached the
    // step that looks for them. The counter is mutable because the method is const.
    void GetChildWindows(std::vector<cVYRViewChildWindow>&) const override { ++childAsks; }
    Uint32 mode = 1;
    mutable Uint32 childAsks = 0;
};

} // namespace

// A dispatch manager started under a city view gives its markers that view: they draw only in
// its normal mode, and then keep clear of its child windows.
TEST_F(cDispatchManager, TheMarkersFollowTheCityViewTheyStartUnder)
{
    cRecordingDriver driver;
    sRendererRig rig;
    rig.Start(&driver, 800, 600);
    cMarkerView view;
    // The view is cached before Init, since the manager takes it when it starts. The fixture's own
    // manager started without this view, which is why a second one is made.
    VYRSetCachedView3DWin(&view);
    cKWRefPtr<cVYRDispatchManager> other(new cVYRDispatchManager());
    other->Init();
    cVYRMarkerManager* markers = other->GetMarkerManager();
    ASSERT_NE(markers, nullptr);
    const struct
    {
        Uint32 mode;
        bool draws;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases)
    {
        view.mode = c.mode;
        // Reset for each case, so that the count belongs to one frame.
        view.childAsks = 0;
        EXPECT_EQ(markers->DrawFrame(*rig.render->GetDrawContext(), 16.0f), c.draws) << c.mode;
        // In mode 2 the frame is given up before the child windows are asked for; in mode 1 they
        // are asked at least once.
        EXPECT_EQ(view.childAsks > 0, c.draws) << c.mode;
    }
    // Shut down while the view is still cached and alive. The view is a local, so the cached
    // pointer is cleared before the function ends.
    other->Shutdown();
    VYRSetCachedView3DWin(nullptr);
    rig.Stop();
}
