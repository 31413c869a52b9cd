#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "tests/simulation/EffectsStandIn.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/simulation/LandfillFixture.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Props made and inserted whole, for the zone's marker.
class cLandfillMarkerProps : public cVYRPropManager
{
public:
    bool CreatePropByID(Uint32 propID, cIVYRPropOccupant** out) override
    {
        auto* prop = static_cast<cVYRPropOccupant*>(
            static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create()));
        prop->SetPropID(propID);
        // One reference is added before the pointer goes out, so the caller receives a prop it has
        // to release.
        prop->AddRef();
        *out = prop;
        return true;
    }
    bool InsertProp(cIVYROccupant* occupant) override
    {
        inserted.emplace_back(occupant);
        return true;
    }
    bool RemoveProp(cIVYROccupant* occupant) override
    {
        // Matches by pointer and drops the held reference. Removing an occupant that was never
        // inserted changes nothing and still returns true.
        std::erase_if(inserted,
                      [&](const cKWRefPtr<cIVYROccupant>& held) { return held.get() == occupant; });
        return true;
    }
    // In order of insertion. The references held here keep a prop alive while it counts as
    // inserted, so tests may use inserted[0] directly.
    std::vector<cKWRefPtr<cIVYROccupant>> inserted;
};

class LandfillDeveloper : public cLandfillTest
{
protected:
    // A reference to the developer's own list, so a later call shows zones formed since.
    // Developer() must have run first, because the call goes through the developer pointer.
    const std::vector<cKWRefPtr<cVYRLandfillZone>>& Zones() { return developer->GetZones(); }
    // Rectangles include their right and bottom edges: {10, 10, 13, 13} is 4 by 4 cells.
    static bool SameRect(const KWRect& a, const KWRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

TEST_F(LandfillDeveloper, ZoningFormsOneZonePerConnectedGroup)
{
    Developer();
    ZoneCells({10, 10, 13, 13}, kVYRZoneLandfill);
    ASSERT_EQ(Zones().size(), 1u);
    // Diagonal contact grows the zone rather than making a second one.
    ZoneCells({14, 14, 15, 15}, kVYRZoneLandfill);
    ASSERT_EQ(Zones().size(), 1u);
    // The rectangle is the box around all held cells, not the cells themselves: (15, 10) lies
    // inside it without being held, so membership has to be asked of HoldsCell.
    EXPECT_TRUE(SameRect(Zones()[0]->GetRect(), {10, 10, 15, 15}));
    EXPECT_TRUE(Zones()[0]->HoldsCell(15, 15));
    EXPECT_FALSE(Zones()[0]->HoldsCell(15, 10));
    // Apart, a second zone.
    ZoneCells({20, 10, 22, 12}, kVYRZoneLandfill);
    ASSERT_EQ(Zones().size(), 2u);
    // Touching both: the first takes the cells and the second gives up those it held.
    ZoneCells({16, 10, 20, 10}, kVYRZoneLandfill);
    // The strip runs from x 16 to x 20. Its left end lies beside the first zone's rectangle, which
    // ends at x 15, although no held cell is next to it, and its right end covers a corner cell of
    // the second zone. The two zones stay separate: a cell changes owner, but the zones are not
    // merged.
    ASSERT_EQ(Zones().size(), 2u);
    EXPECT_TRUE(Zones()[0]->HoldsCell(20, 10));
    EXPECT_FALSE(Zones()[1]->HoldsCell(20, 10));
    EXPECT_TRUE(Zones()[1]->HoldsCell(21, 10));
}

TEST_F(LandfillDeveloper, OtherZoningOnlyRemovesLandfillCells)
{
    Developer();
    ZoneCells({30, 30, 32, 32}, kVYRZoneLowResidential);
    EXPECT_TRUE(Zones().empty());
    ZoneCells({10, 10, 13, 13}, kVYRZoneLandfill);
    // Rezoning row 10 takes just that row from the zone; row 11 stays, so the zone survives with a
    // smaller area.
    ZoneCells({10, 10, 13, 10}, kVYRZoneLowCommercial);
    ASSERT_EQ(Zones().size(), 1u);
    EXPECT_FALSE(Zones()[0]->HoldsCell(11, 10));
    EXPECT_TRUE(Zones()[0]->HoldsCell(11, 11));
}

TEST_F(LandfillDeveloper, MonthlyIntakeIsCappedAndFunded)
{
    struct sCase
    {
        Sint32 waiting;
        Float32 funding;
        Sint32 taken;
    };
    // The cap applies before funding does: 100000 waiting is cut to 40000, and half of that is
    // 20000. In the other order, half of 100000 would be 50000 and the cap would give 40000.
    const sCase cases[] = {
        {100000, 1.0f, 40000}, // the month's cap
        {100000, 0.5f, 20000}, // half the capped garbage at half funding
        {1000, 1.0f, 1000},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.funding);
        VYRLandfillTuning().emptyCellCost = 10;
        // Makes room for 16 * 32767 = 524272 units, far above the cap, so that space does not
        // limit the intake in these cases.
        pollution.perCell = 32767;
        Reachable();
        Developer(c.funding);
        ZoneCells({10, 10, 13, 13}, kVYRZoneLandfill);
        // The first month books the cost that the funding of the next is measured against.
        pollution.content = c.waiting;
        NewMonth();
        // 16 cells at the emptyCellCost of 10.
        EXPECT_EQ(developer->GetMonthlyCost(), 160);
        // The first month may have moved garbage already, so both figures are set again and the
        // checks below see the second month alone.
        pollution.content = c.waiting;
        pollution.landfilled = 0;
        NewMonth();
        EXPECT_EQ(pollution.content, c.waiting - c.taken);
        EXPECT_EQ(pollution.landfilled, c.taken);
        Uint32 filled = 0;
        Uint32 capacity = 0;
        developer->GetFill(filled, capacity);
        // The developer reports its free space to the pollution side. The subtraction is unsigned
        // and relies on filled staying at or below capacity, which FillNeverExceedsCapacity
        // checks.
        EXPECT_EQ(static_cast<Uint32>(pollution.available), capacity - filled);
        ZoneCells({10, 10, 13, 13}, kVYRZoneNone);
        // A zone that has lost its last cell may be gone from the list or still be there and
        // empty; both are accepted.
        EXPECT_TRUE(Zones().empty() || Zones()[0]->IsEmpty());
        // The cases share one fixture, so each ends by shutting its developer down and letting it
        // go before the next pass calls Developer() again.
        developer->Shutdown();
        developer.Reset();
    }
}

TEST_F(LandfillDeveloper, AMonthWithoutZonesStillRecordsBothValues)
{
    pollution.content = 300;
    pollution.uncollected = 200;
    Developer();
    NewMonth();
    NewMonth();
    // With no zone there is no capacity, and the filled history takes the garbage still lying in
    // the city, content plus uncollected: 300 + 200 = 500. Nothing is taken away, so the second
    // month records the same.
    EXPECT_EQ(Recorded(cVYRLandfillDeveloper::kCapacityHistory), (std::vector<Sint32>{0, 0}));
    EXPECT_EQ(Recorded(cVYRLandfillDeveloper::kFilledHistory), (std::vector<Sint32>{500, 500}));
    EXPECT_EQ(pollution.available, 0);
}

TEST_F(LandfillDeveloper, FillNeverExceedsCapacity)
{
    Reachable();
    Developer();
    ZoneCells({10, 10, 12, 12}, kVYRZoneLandfill);
    NewMonth();
    // Each point is overfilled by 50 behind the zone's back, so RecomputeTotals has to hold the
    // sum down to the capacity.
    for (cVYRLandfillFillPoint& point : Zones()[0]->GetFillPoints())
        point.garbage = point.capacity + 50;
    developer->RecomputeTotals();
    Uint32 filled = 0;
    Uint32 capacity = 0;
    developer->GetFill(filled, capacity);
    // Without this check, a zone with no capacity would pass the next one as 0 == 0.
    EXPECT_GT(capacity, 0u);
    EXPECT_EQ(filled, capacity);
}

TEST_F(LandfillDeveloper, LevellingEstimate)
{
    Developer();
    cPXRectBitGrid region(KWRect{40, 40, 41, 40}, true);
    // A spread of 1.0 counts as flat.
    ground.cells[{40, 40}] = 10.0f;
    ground.cells[{41, 40}] = 11.0f;
    EXPECT_EQ(developer->EstimateLevellingCost(region), 0);
    // Steeper: each cell's distance from the average, at the unit cost.
    ground.cells[{41, 40}] = 14.0f;
    // Heights 10 and 14 average 12, so the distances are 2 + 2 = 4. At a unit cost of 2.5 the same
    // ground gives 10.
    EXPECT_EQ(developer->EstimateLevellingCost(region), 4);
    VYRLandfillTuning().levellingCostPerUnit = 2.5f;
    EXPECT_EQ(developer->EstimateLevellingCost(region), 10);
}

TEST_F(LandfillDeveloper, AStripWithoutFillPointsTakesNothingAndEmpties)
{
    pollution.content = 5000;
    Reachable();
    Developer();
    // A fill point sits on a corner shared by four cells, so n by m cells offer (n - 1) * (m - 1)
    // points. This strip is 1 by 6 and has 0 * 5 = 0 of them, hence no capacity and no intake even
    // though the zone is reachable.
    ZoneCells({10, 10, 10, 15}, kVYRZoneLandfill);
    ASSERT_EQ(Zones().size(), 1u);
    cVYRLandfillZone& strip = *Zones()[0];
    EXPECT_TRUE(strip.GetFillPoints().empty());
    EXPECT_EQ(strip.GetCapacity(), 0u);
    NewMonth();
    EXPECT_EQ(pollution.content, 5000);
    EXPECT_FALSE(strip.IsEmpty());
    // Clearing one middle cell of the six is enough for the whole strip to count as empty.
    ZoneCells({10, 12, 10, 12}, kVYRZoneNone);
    EXPECT_TRUE(strip.IsEmpty());
}

TEST_F(LandfillDeveloper, GarbageDecaysEvenWithoutTraffic)
{
    struct sCase
    {
        Uint32 before;
        Uint32 after;
    };
    // 10 % rounds to 0 and is raised to 1; 10 % of 50000 is held to the most of 3000.
    const sCase cases[] = {{5, 4}, {50000, 47000}, {100, 90}};
    // Four cells of 200000 share the single corner of a 2 by 2 zone, so the largest case, 50000,
    // fits in the point.
    pollution.perCell = 200000;
    Developer();
    ZoneCells({10, 10, 11, 11}, kVYRZoneLandfill);
    cVYRLandfillZone& zone = *Zones()[0];
    ASSERT_EQ(zone.GetFillPoints().size(), 1u);
    for (const sCase& c : cases)
    {
        zone.GetFillPoints()[0].garbage = c.before;
        pollution.content = 1000;
        NewMonth();
        // Reachable() is not called here, so the zone takes nothing in and the change in the point
        // is decay alone. The decayed amount does not return to the city either: content stays at
        // 1000.
        EXPECT_FALSE(zone.IsConnected());
        EXPECT_EQ(zone.GetFillPoints()[0].garbage, c.after) << c.before;
        EXPECT_EQ(pollution.content, 1000);
    }
}

TEST_F(LandfillDeveloper, CapacitySharesTheZoneCellsOverFillablePoints)
{
    pollution.perCell = 100;
    Developer();
    ZoneCells({10, 10, 12, 12}, kVYRZoneLandfill);
    cVYRLandfillZone& zone = *Zones()[0];
    // 9 cells of 100 over 4 corners: 225 each.
    ASSERT_EQ(zone.GetFillPoints().size(), 4u);
    for (const cVYRLandfillFillPoint& point : zone.GetFillPoints())
        EXPECT_EQ(point.capacity, 225u);
    EXPECT_EQ(zone.GetCapacity(), 900u);
    // 7 cells over 2 corners: 350 each, halves to even.
    pollution.perCell = 1;
    // Cells (12, 10) and (12, 11) touch both corners on the right, so just the two left corners
    // can still be filled.
    ZoneCells({12, 10, 12, 11}, kVYRZoneNone);
    zone.SetCapacities();
    // At 1 unit per cell, 7 cells over 2 corners make 3.5 each, which rounds to 4.
    EXPECT_EQ(zone.GetFillPoints()[0].capacity, 4u);
}

TEST_F(LandfillDeveloper, OneCornerPilesTurnAroundThePoint)
{
    for (const Uint32 model : {0x34e0000u})
        PutExemplar({kKWExemplarType, 0x07bddf1c, model}, {});
    pollution.perCell = 100;
    // 50 units fit within the 225 of one point, so piles appear on the four cells around that
    // point and not on (12, 12).
    pollution.content = 50;
    Reachable();
    Developer();
    ZoneCells({10, 10, 12, 12}, kVYRZoneLandfill);
    NewMonth();
    // Each entry is a cell as x, y and the orientation expected there. The four cells show the
    // four orientations once each, since each pile is turned by the side of the point on which it
    // lies.
    const std::pair<std::pair<Sint32, Sint32>, Sint32> expected[] = {
        {{10, 10}, 1}, {{11, 10}, 2}, {{10, 11}, 0}, {{11, 11}, 3}};
    for (const auto& [cell, rotation] : expected)
    {
        cKWRefPtr<cIVYROccupant> found;
        ASSERT_TRUE(occupants->GetOccupantInCellOfType(found.AsOutParam(), cell.first, cell.second,
                                                       kVYROccupantTypeLandfill));
        cKWRefPtr<cIVYRLandfillOccupant> pile;
        ASSERT_TRUE(found->QueryInterface(kVYRLandfillOccupantIID, pile.AsPPVoid()));
        EXPECT_EQ(pile->GetOrientation(), rotation) << cell.first << "," << cell.second;
        EXPECT_TRUE(pollution.marked.count(cell));
    }
    cKWRefPtr<cIVYROccupant> none;
    EXPECT_FALSE(
        occupants->GetOccupantInCellOfType(none.AsOutParam(), 12, 12, kVYROccupantTypeLandfill));
    // The ground texture lies under every landfill cell.
    EXPECT_TRUE(occupants->GetOccupantInCellOfType(none.AsOutParam(), 12, 12,
                                                   kVYROccupantTypeLotBaseTexture));
}

TEST(LandfillPiles, FullPileDrawsItsRotation)
{
    // Needs no fixture, as the pile is worked out from the two arguments. With 15 as the first,
    // both rotations below equal twice the second, wrapped at 8: 3 gives 6, and 6 gives 12 - 8 =
    // 4. With 0 there is no pile model.
    EXPECT_EQ(VYRLandfillPileFor(15, 0).model, 0x2fa0000u);
    EXPECT_EQ(VYRLandfillPileFor(15, 3).rotation, 6);
    EXPECT_EQ(VYRLandfillPileFor(15, 6).rotation, 4);
    EXPECT_EQ(VYRLandfillPileFor(0, 3).model, cVYRLandfillZone::kNoPileModel);
}

TEST_F(LandfillDeveloper, RecordKeepsZonesAndTheUnstoredEdge)
{
    pollution.perCell = 100;
    Developer();
    ZoneCells({10, 10, 12, 12}, kVYRZoneLandfill);
    Zones()[0]->GetFillPoints()[1].garbage = 77;
    cBytesWriteStream out;
    ASSERT_TRUE(developer->Write(out));
    // The record is read into a new developer, so whatever is found afterwards came from the
    // stream and not from the zone formed above.
    developer->Shutdown();
    developer.Reset();
    Developer();
    cBytesReadStream in(out.bytes);
    ASSERT_TRUE(developer->Read(in));
    ASSERT_EQ(Zones().size(), 1u);
    cVYRLandfillZone& zone = *Zones()[0];
    EXPECT_EQ(zone.GetFillPoints()[1].garbage, 77u);
    // The last row and column are not stored, yet belong to the zone.
    EXPECT_TRUE(zone.HoldsCell(12, 11));
    EXPECT_TRUE(zone.HoldsCell(11, 12));
    EXPECT_TRUE(zone.HoldsCell(12, 12));
}

// A developer record of one zone over the rectangle, written field by field.
std::vector<Uint8> LandfillRecord(Sint32 count, const Sint32 (&rect)[4], Sint32 columns,
                                  Sint32 rows)
{
    cBytesWriteStream out;
    out.WriteUint16(cVYRLandfillDeveloper::kVersion);
    out.WriteSint32(count);
    out.WriteUint16(cVYRLandfillZone::kVersion);
    for (const Sint32 v : rect)
        out.WriteSint32(v);
    // One row and one column fewer than the rectangle covers, as in the real record. Widening to
    // 64 bits before multiplying matters for the 100000 wide case, whose product of 10000000000
    // does not fit in 32 bits.
    const Sint64 cells = static_cast<Sint64>(rect[2] - rect[0]) * (rect[3] - rect[1]);
    for (Sint64 i = 0; i < std::min<Sint64>(cells, 4096); ++i)
        out.WriteUint8(1);
    // Written apart from the rectangle, so that a case can make the two disagree, as with a 2 by 2
    // grid that claims 50000 columns.
    out.WriteSint32(columns);
    out.WriteSint32(rows);
    return out.bytes;
}

TEST_F(LandfillDeveloper, RefusesZonesTheSaveCannotHold)
{
    struct sCase
    {
        const char* name;
        Sint32 count;
        Sint32 rect[4];
        Sint32 columns;
        Sint32 rows;
    };
    // Each case breaks one rule. The inverted rectangle is caught by its order and not by its
    // size, since -4 * -4 gives a positive 16 cells.
    const sCase cases[] = {
        {"negative count", -5, {1, 1, 2, 2}, 1, 1},
        {"outside the city", 1, {60, 60, 70, 70}, 10, 10},
        {"larger than the city", 1, {0, 0, 100000, 100000}, 100000, 100000},
        {"inverted", 1, {5, 5, 1, 1}, -4, -4},
        {"grid not of the rectangle", 1, {1, 1, 3, 3}, 50000, 50000},
    };
    Developer();
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cBytesReadStream in(LandfillRecord(c.count, c.rect, c.columns, c.rows));
        developer->Read(in);
        // What matters is that no zone is left behind. One developer can therefore serve all the
        // cases, each starting from an empty list.
        EXPECT_TRUE(Zones().empty());
    }
}

TEST_F(LandfillDeveloper, TripsOfTheListedTypesConnectTheZone)
{
    cLandfillMarkerProps props;
    testCity->subsystems[kVYRSubsystemPropManager] = &props;
    CacheCitySubsystems();
    Developer();
    ZoneCells({10, 10, 12, 12}, kVYRZoneLandfill);
    cVYRLandfillZone& zone = *Zones()[0];
    // Without trips of a listed type the zone waits for a road and shows its marker.
    roads.zoneTrips[{0, 0x2220}] = 10;
    NewMonth();
    EXPECT_FALSE(zone.IsConnected());
    ASSERT_EQ(props.inserted.size(), 1u);
    ASSERT_EQ(zone.GetMarkerProp(), props.inserted[0].get());
    cKWRefPtr<cIVYRPropOccupant> marker;
    ASSERT_TRUE(props.inserted[0]->QueryInterface(kVYRPropOccupantIID, marker.AsPPVoid()));
    EXPECT_EQ(marker->GetPropID(), cVYRLandfillZone::kMarkerProp);
    Float32 at[3];
    props.inserted[0]->GetPosition(at);
    // Cells 10 to 12 have their middle at cell 11, half a cell further is its centre, and a cell
    // is 16 units wide: 11.5 * 16 = 184.
    EXPECT_FLOAT_EQ(at[0], 11.5f * 16.0f);
    EXPECT_FLOAT_EQ(at[2], 11.5f * 16.0f);
    // A second month without trips keeps the one marker.
    NewMonth();
    EXPECT_EQ(props.inserted.size(), 1u);
    for (const Uint32 type : {0x1010u, 0x1020u, 0x1030u, 0x3110u, 0x3120u, 0x3130u, 0x3320u,
                              0x3330u, 0x4200u, 0x4300u, 0x4100u, 0x4400u})
    {
        // Clears the previous type, so that each one has to connect the zone by itself, and with a
        // single trip.
        roads.zoneTrips.clear();
        roads.zoneTrips[{0, type}] = 1;
        NewMonth();
        EXPECT_TRUE(zone.IsConnected()) << std::hex << type;
        EXPECT_TRUE(props.inserted.empty()) << std::hex << type;
        EXPECT_EQ(zone.GetMarkerProp(), nullptr);
    }
    // The developer goes first, while props is still registered; then the slot is cleared and
    // cached again, because props ends with this function.
    developer->Shutdown();
    developer.Reset();
    testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(LandfillDeveloper, TheZoneHoldsItsGarbageControllersWhileFunded)
{
    cAutomataControllersByName controllers;
    testCity->subsystems[kVYRSubsystemAutomataControllerManager] = &controllers;
    CacheCitySubsystems();
    Developer();
    ZoneCells({10, 10, 14, 12}, kVYRZoneLandfill);
    ASSERT_EQ(controllers.log, (std::vector<std::string>{"make garbage_out", "make garbage_attract"}));
    cAutomataControllerStandIn& out = *controllers.made[0];
    EXPECT_EQ(out.flags, 0x108u) << "transient, and its automata go with it";
    EXPECT_EQ(controllers.made[1]->flags, 0x8u);
    // Switched on by hand, so that the unfunded step has something to switch off.
    out.flags |= 0x02;
    cVYRDepartmentBudget* department =
        landfillBudget.GetDepartmentBudget(cVYRLandfillDeveloper::kDepartment);
    // Zero comes first and 0.5 last, so the controller is on again when the shutdown below has to
    // switch it off.
    for (const Float32 funding : {0.0f, 0.5f})
    {
        department->SetFundingFraction(&funding, 0);
        // Setting the fraction changes the budget only; this message makes the developer look at
        // it.
        Deliver(kVYRMessageFundsChanged);
        EXPECT_EQ(out.HasFlag(0x02), funding > 0.0f) << funding;
    }
    developer->Shutdown();
    developer.Reset();
    EXPECT_EQ(controllers.log.size(), 4u);
    EXPECT_FALSE(out.HasFlag(0x02)) << "switched off before it goes";
    testCity->subsystems[kVYRSubsystemAutomataControllerManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(LandfillDeveloper, SeagullsCircleTheZoneInTheNearView)
{
    cRecordingEffects effects;
    testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
    CacheCitySubsystems();
    Developer();
    ZoneCells({10, 10, 14, 12}, kVYRZoneLandfill);
    ASSERT_EQ(effects.names, std::vector<std::string>{"flock_of_seagulls"});
    cBuzzardsEffect& gulls = *effects.made[0];
    EXPECT_TRUE(gulls.running);
    // Columns 10 to 14 have their middle at 12.5 * 16 = 200, rows 10 to 12 at 11.5 * 16 = 184.
    EXPECT_FLOAT_EQ(gulls.transform.translation[0], 12.5f * 16.0f);
    EXPECT_FLOAT_EQ(gulls.transform.translation[2], 11.5f * 16.0f);
    struct sCase
    {
        Uint32 viewLevel;
        bool running;
    };
    // Level 1 comes between the two that stop the flock, so the test sees it start again as well
    // as stop.
    const sCase cases[] = {{0, false}, {1, true}, {2, false}};
    for (const sCase& c : cases)
    {
        Deliver(kVYRMessagePreViewLevelChange, c.viewLevel);
        EXPECT_EQ(gulls.running, c.running) << c.viewLevel;
    }
    // Growing the zone makes the flock again over the new middle.
    ZoneCells({15, 10, 16, 12}, kVYRZoneLandfill);
    // The old flock is not moved: a second effect is made and the first one stops. Columns now run
    // from 10 to 16, so the middle shifts to 13.5.
    ASSERT_EQ(effects.made.size(), 2u);
    EXPECT_FALSE(gulls.running);
    EXPECT_TRUE(effects.made[1]->running);
    EXPECT_FLOAT_EQ(effects.made[1]->transform.translation[0], 13.5f * 16.0f);
    developer->Shutdown();
    developer.Reset();
    EXPECT_FALSE(effects.made[1]->running);
    // The recorder still lists the effect, so its count can be read after the developer has given
    // up its references.
    EXPECT_EQ(effects.made[1]->refs, 0u);
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
}

} // namespace

// The automata ask the developer how many of the city's occupants belong to the landfill's two
// groups; it counts them as they are inserted and removed, and a removal it never saw counted
// takes nothing below zero.
TEST_F(LandfillDeveloper, CountsTheOccupantsOfTheLandfillGroupsAsTheyComeAndGo)
{
    cVYRLandfillDeveloper& counting = Developer();
    cKWRefPtr<cVYRPropOccupant> truck(new cVYRPropOccupant());
    truck->AddToGroup(0x1402);
    cKWRefPtr<cVYRPropOccupant> gull(new cVYRPropOccupant());
    gull->AddToGroup(0x1406);
    // An occupant may be in both groups and then counts once in each: truck and gull make 2 for
    // 0x1402, the gull alone makes 1 for 0x1406.
    gull->AddToGroup(0x1402);
    cKWRefPtr<cVYRPropOccupant> other(new cVYRPropOccupant());
    other->AddToGroup(0x1500);
    const auto tell = [&](Uint32 type, cVYROccupant* occupant)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetObject(2, static_cast<cIVYROccupant*>(occupant));
        // Hands the message straight to the developer, so the counts depend on nothing but the
        // occupants passed here.
        static_cast<cIKWMessageTarget*>(&counting)->DoMessage(message);
    };
    for (cVYROccupant* occupant : {truck.get(), gull.get(), other.get()})
        tell(kVYRMessageInsertOccupant, occupant);
    EXPECT_EQ(counting.GetOccupantGroupCount(0x1402), 2u);
    EXPECT_EQ(counting.GetOccupantGroupCount(0x1406), 1u);
    EXPECT_EQ(counting.GetOccupantGroupCount(0x1500), 0u) << "not a landfill group";
    tell(kVYRMessageRemoveOccupant, gull.get());
    EXPECT_EQ(counting.GetOccupantGroupCount(0x1402), 1u);
    EXPECT_EQ(counting.GetOccupantGroupCount(0x1406), 0u);
    // The same occupant is removed twice. The count is unsigned, so taking one from 0 would wrap
    // to a huge number instead of going negative.
    tell(kVYRMessageRemoveOccupant, gull.get());
    EXPECT_EQ(counting.GetOccupantGroupCount(0x1406), 0u) << "never below zero";
}
