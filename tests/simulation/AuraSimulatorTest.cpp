/*
 * Runs the aura simulator of a small test city through its cycles and checks the grids, averages,
 * riots and records it leaves. A test writes tuning values, builds the simulator with Aura() and
 * places lots or civic buildings, then drives it with occupant, month, day and idle messages.
 * RunAuraCycle carries a started cycle to its end, after which the grids are compared with numbers
 * worked out by hand. The message queue has to be delivered before posted messages can be counted.
 * The last tests write the simulator to a record and read it back, also from a record of version
 * 8.
 */
#include "app/VYRAppMessages.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/simulation/AuraFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The numbers are property ids. The three effects are Sint32 pairs of strength and reach in city
// cells, the two curves are Float32 lists of x and y in turn, and kKinds holds one id for each
// tuned kind of transient effect.
constexpr Uint32 kBuildingEffect = 0x27812850;
constexpr Uint32 kDepartmentEffect = 0x2781284f;
constexpr Uint32 kLocalEffect = 0xca5b9305;
constexpr Uint32 kIgnored = 0x029244db;
constexpr Uint32 kLandmark = 0xaa59670c;
constexpr Uint32 kBaseValue0 = 0xea02327c;
constexpr Uint32 kTaxCurve = 0xea02327f;
constexpr Uint32 kTrafficCurve = 0xea023278;
constexpr Uint32 kKinds[] = {0xea023290, 0xea023291, 0xea023292, 0xea023293};
constexpr Uint32 kRiotValues = 0xea0232a0;
constexpr Uint32 kRiotChance = 0xea0232a1;
constexpr Uint32 kDepartment = 0x5a000001;

using AuraSimulator = cAuraTest;

// A city without lots has nothing to value, so the cycle stops after stage 4: the aura grid stays
// at 0, no city aura enters the history and no map change is posted.
TEST_F(AuraSimulator, ANewCityEndsItsFirstCycleUnpublished)
{
    cVYRAuraSimulator& a = Aura();
    EXPECT_EQ(a.GetStage(), 1u) << "Init starts a cycle";
    // Stages 1 to 4; without department grids stage 3 takes one step.
    EXPECT_EQ(RunAuraCycle(), 4);
    for (const auto& row : a.GetAuraGrid()->GetRows())
        for (Sint8 cell : row)
            ASSERT_EQ(cell, 0);
    for (const auto& [key, value] : history.recorded)
        EXPECT_NE(key, cVYRAuraSimulator::kCityAuraSeries);
    // Posted messages wait in the queue, so a count of zero would prove nothing before the queue
    // is delivered.
    Deliver();
    EXPECT_EQ(posts.Count(kMessageTypeAuraMapChanged), 0u);
    // A month starts the next cycle; a month during a cycle is ignored.
    AuraEvent(kVYRMessageZurNewMonth);
    EXPECT_EQ(a.GetStage(), 1u);
    // The idle message takes the cycle from stage 1 to 2. If the month that follows started a new
    // cycle, the stage would be back at 1.
    AuraEvent(kVYRMessageZurIdle, 10);
    AuraEvent(kVYRMessageZurNewMonth);
    EXPECT_EQ(a.GetStage(), 2u);
}

TEST_F(AuraSimulator, OccupantsSpreadTheirEffectsFromTheMiddleOfTheirLot)
{
    cVYRAuraSimulator& a = Aura();
    // A lot of two by two cells at (3, 0): the middle column is 3 or 4 by the occupant's half.
    struct sCase
    {
        // City cells are 16 metres wide and effect grid cells 64, so the lot spans 48 to 80 with
        // its middle at 64. An occupant at 52 takes column 3, grid cell 3 / 4 = 0; one at 68 takes
        // column 4, grid cell 1. Exactly 64 counts as the upper half.
        Float32 x;
        Sint32 gridX;
    } cases[] = {{52.0f, 0}, {68.0f, 1}, {64.0f, 1}};
    for (const sCase& c : cases)
    {
        cVYRBuildingOccupant& building = CivicBuilding(3, 0x601, 2);
        building.SetPosition(c.x, 0.0f, 20.0f);
        // Strength 100 with a reach of 16 city cells. The neighbouring grid cell lies 4 cells
        // away, so 100 x (1 - 4 / 16) = 75 arrives there.
        SetPropertySint32Array(building.GetPropertyHolder(), kBuildingEffect, {100, 16});
        SendOccupant(AuraTarget(), kVYRMessageInsertOccupant, building);
        const cIVYRZurGridSint16* grid = a.GetBuildingEffectGrid();
        EXPECT_EQ(grid->GetCellValue(c.gridX, 0), 100) << c.x;
        EXPECT_EQ(grid->GetCellValue(1 - c.gridX, 0), 75) << c.x;
        // Taking the building away undoes its effect, and the next case puts a new building with
        // its own lot on the same cells.
        SendOccupant(AuraTarget(), kVYRMessageRemoveOccupant, building);
        EXPECT_EQ(grid->GetCellValue(c.gridX, 0), 0) << c.x;
        civicLots.lots.clear();
        civicLots.of.clear();
    }
    // Department effects go to their department's grid, made on the first insertion.
    cVYRBuildingOccupant& landmark = CivicBuilding(8, 0x602);
    landmark.SetPosition(136.0f, 0.0f, 8.0f);
    cIKWPropertyHolder* set = landmark.GetPropertyHolder();
    SetPropertySint32Array(set, kDepartmentEffect, {40, 8});
    // The budget item names the department whose grid receives the effect. At 136 metres the
    // building stands in cell 8, which is grid cell 8 / 4 = 2.
    Items(set, {kDepartment}, {1}, {kLandmark}, {10}, {100.0f});
    SendOccupant(AuraTarget(), kVYRMessageRemoveOccupant, landmark);
    EXPECT_EQ(a.GetDepartmentGrid(kDepartment), nullptr) << "a removal makes no grid";
    SendOccupant(AuraTarget(), kVYRMessageInsertOccupant, landmark);
    ASSERT_NE(a.GetDepartmentGrid(kDepartment), nullptr);
    EXPECT_EQ(a.GetDepartmentGrid(kDepartment)->GetCellValue(2, 0), 40);
    EXPECT_EQ(a.GetDepartmentGrid(kDepartment)->GetGridID(), kDepartment);
    // Local effects at the occupant's own cell; ignored occupants change nothing.
    cVYRBuildingOccupant& local = CivicBuilding(20, 0x603);
    // 20 x 16 + 4 = 324 metres, and 324 / 64 gives grid cell 5.
    local.SetPosition(20.0f * 16 + 4, 0.0f, 40.0f);
    SetPropertySint32Array(local.GetPropertyHolder(), kLocalEffect, {-30, 4});
    SendOccupant(AuraTarget(), kVYRMessageInsertOccupant, local);
    EXPECT_EQ(a.GetLocalEffectGrid()->GetCellValue(5, 0), -30);
    // The second insertion would bring the cell to -60 if this property did not keep the occupant
    // out.
    SetPropertyBool(local.GetPropertyHolder(), kIgnored, true);
    SendOccupant(AuraTarget(), kVYRMessageInsertOccupant, local);
    EXPECT_EQ(a.GetLocalEffectGrid()->GetCellValue(5, 0), -30);
}

TEST_F(AuraSimulator, EachEventRunsOneStageAndALateDayIsDeliveredAgain)
{
    cVYRAuraSimulator& a = Aura();
    // A lot with residents carries the cycle past stage 4, where it ends in an empty city.
    ResidentLot(0, 0, 4, {{0x1010, 5}});
    for (Uint32 id : {kDepartment, kDepartment + 1})
    {
        cVYRBuildingOccupant& b = CivicBuilding(10 + static_cast<Sint32>(id - kDepartment), 0x610);
        SetPropertySint32Array(b.GetPropertyHolder(), kDepartmentEffect, {10, 4});
        Items(b.GetPropertyHolder(), {id}, {1}, {kLandmark}, {10}, {100.0f});
        SendOccupant(AuraTarget(), kVYRMessageInsertOccupant, b);
    }
    dated.day = 1000;
    // The day's message runs a stage as an idle one does. The start day of 1000 is what the later
    // dates 1005 and 1009 are measured against.
    EXPECT_TRUE(AuraEvent(kVYRMessageZurNewDay));
    EXPECT_EQ(a.GetCycleStartDay(), 1000u);
    EXPECT_EQ(a.GetStage(), 2u);
    // Stage 3 takes one step per department grid and one to finish.
    const Uint32 expected[] = {3, 3, 3, 4};
    // From stage 2 the first idle step enters stage 3, the next two take a department grid each
    // and the fourth finishes the stage, hence 3, 3, 3, 4.
    for (Uint32 stage : expected)
    {
        AuraEvent(kVYRMessageZurIdle, 5);
        EXPECT_EQ(a.GetStage(), stage);
    }
    // Five days on, a cycle at stage 4 is behind: the day comes again until stage 5.
    dated.day = 1005;
    EXPECT_TRUE(AuraEvent(kVYRMessageZurNewDay)) << "stage 5 is not behind day 5";
    EXPECT_EQ(a.GetStage(), 5u);
    // Nine days on, the day comes again until the cycle reaches stage 9; a day's slice of 5 ms
    // on a counter of a few million cycles per millisecond values the lot.
    const Float32 factor = VYRGetZurCyclesPerMillisecond();
    // The cycles factor is global, so the value read above is put back after the loop.
    VYRSetZurCyclesPerMillisecond(3.0e6f);
    dated.day = 1009;
    int deliveries = 1;
    // A false answer asks for the same message again, and the loop plays that part. The bound of
    // 1000 keeps a stuck cycle from hanging the test.
    while (!AuraEvent(kVYRMessageZurNewDay) && deliveries < 1000)
        ++deliveries;
    VYRSetZurCyclesPerMillisecond(factor);
    EXPECT_GT(deliveries, 1);
    EXPECT_EQ(a.GetStage(), 9u);
    RunAuraCycle();
    EXPECT_EQ(a.GetStage(), 0u);
    EXPECT_TRUE(AuraEvent(kVYRMessageZurNewDay)) << "an idle simulator is never behind";
}

TEST_F(AuraSimulator, LotsAreValuedByTheirResidentsAndTheTaxes)
{
    SetPropertySint32(AuraTuning(), kBaseValue0, 20);
    // The curve runs from (-100, -100) to (100, 100), so a change in the tax rate changes the
    // value by the same amount.
    SetPropertyFloat32Array(AuraTuning(), kTaxCurve, {-100.0f, -100.0f, 100.0f, 100.0f});
    cVYRAuraSimulator& a = Aura();
    // The residents of both types divide the sum: (20 x 10 + 0 x 10) / 20 = 10. The second lot
    // holds none but type 0x3110 and so gets no value.
    ResidentLot(0, 0, 2, {{0x1010, 10}, {0x3110, 10}});
    ResidentLot(4, 0, 1, {{0x3110, 10}});
    RunAuraCycle();
    const cIVYRZurGridSint8* lots = a.GetLotAuraGrid();
    EXPECT_EQ(lots->GetCellValue(1, 1), 10) << "(20 x 10) / 20";
    EXPECT_EQ(lots->GetCellValue(4, 0), cVYRAuraSimulator::kNoValue) << "no resident type";
    EXPECT_EQ(lots->GetCellValue(9, 9), cVYRAuraSimulator::kNoValue) << "no lot";
    // The first cycle took the baselines; a higher rate raises the group's value by the curve.
    budget->SetTaxRate(0, budget->GetTaxRate(0) + 6.0f);
    AuraEvent(kVYRMessageZurNewMonth);
    RunAuraCycle();
    // The rate rose by 6, so the first type goes from 20 to 26 and the lot to (26 x 10) / 20 = 13.
    EXPECT_EQ(a.GetResidentTable()[0].current, 26);
    EXPECT_EQ(a.GetResidentTable()[1].current, 0);
    EXPECT_EQ(lots->GetCellValue(0, 0), 13);
}

TEST_F(AuraSimulator, TheFirstTrafficGridReadsNoValueAsTheMost)
{
    SetPropertySint32(AuraTuning(), kBaseValue0, 50);
    // The curve falls by 1 for every 5 of traffic: 100 takes 20 off and 255 takes 51.
    SetPropertyFloat32Array(AuraTuning(), kTrafficCurve, {0.0f, 0.0f, 255.0f, -51.0f});
    // From column 8 on the zones are commercial, so the second lot keeps its 50 although the
    // traffic there reads 0 as well.
    zones.commercialFrom = 8;
    cVYRAuraSimulator& a = Aura();
    traffic.grids[0] = AuraTestGrid<Uint8>(1, 0);
    traffic.grids[0]->SetCellValue(1, 0, 100);
    ResidentLot(0, 0, 2, {{0x1010, 1}});
    ResidentLot(8, 0, 1, {{0x1010, 1}});
    RunAuraCycle();
    const cIVYRZurGridSint8* lots = a.GetLotAuraGrid();
    EXPECT_EQ(lots->GetCellValue(0, 0), -1) << "0 counts as 255: 50 - 51";
    EXPECT_EQ(lots->GetCellValue(1, 0), 30) << "50 - 20";
    EXPECT_EQ(lots->GetCellValue(8, 0), 50) << "not a residential lot";
}

// With 0.6 the cell keeps six tenths of itself and moves four tenths of the way, a fraction of a
// step being rounded up. From 0 toward 41 the step is 16.4 and becomes 17; from 10 toward 11 it is
// 0.4 and becomes 1, so the aura cannot stall just short of its target. A cell of -128 holds no
// value yet and takes the target at once, limited to 127.
TEST(AuraSmoothing, TheSmoothedAuraMovesAtLeastOneTowardItsTarget)
{
    struct sCase
    {
        Sint8 cell;
        Sint32 target;
        Sint8 expected;
    } cases[] = {{10, 11, 11},       {10, 50, 26},     {50, 10, 34},   {0, -1, -1},
                 {10, 10, 10},       {-128, 300, 127}, {-128, -5, -5}, {120, 127, 123},
                 {-120, -127, -123}, {0, 41, 17}};
    // The plus in the message turns the Sint8 into an int, which prints as a number and not as a
    // character.
    for (const sCase& c : cases)
        EXPECT_EQ(cVYRAuraSimulator::SmoothToward(c.cell, c.target, 0.6f), c.expected)
            << +c.cell << " toward " << c.target;
}

TEST_F(AuraSimulator, PublicationWeighsTheAuraByResidentsInSixtyFourBits)
{
    SetPropertySint32(AuraTuning(), kBaseValue0, 127);
    cVYRAuraSimulator& a = Aura();
    ResidentLot(0, 0, 64, {{0x1010, 1}});
    // One grid of counts alone brings 127 x 65535 x 256 = 2130673920, just under the signed 32-bit
    // limit, so a second grid already passes it.
    for (auto& counts : residential.counts)
        counts = AuraTestGrid<Uint16>(4, 65535);
    // The aura reads the transient grid before the cycle halves it, hence 127 - 100 = 27 and not
    // 77.
    a.GetTransientGrid()->SetCellValue(3, 5, -100);
    RunAuraCycle();
    EXPECT_EQ(a.GetCityAura(), 126) << "(127 x 256 - 100) / 256, past 32 bits on the way";
    Sint32 x = 0;
    Sint32 z = 0;
    // Positions are the middle of a grid cell in city cells: (3, 5) is reported as 4 x 3 + 2 = 14
    // and 4 x 5 + 2 = 22. City cell (13, 21) below falls into the same grid cell.
    EXPECT_EQ(a.GetLowestAura(&x, &z), 27);
    EXPECT_EQ(x, 14);
    EXPECT_EQ(z, 22);
    // Of the 255 cells that share the highest value, the first one, at (0, 0), is reported.
    EXPECT_EQ(a.GetHighestAura(&x, &z), 127);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 2);
    EXPECT_EQ(a.GetAuraAtCell(13, 21), 27);
    EXPECT_EQ(a.GetAuraAtCell(-1, 0), 0);
    ASSERT_FALSE(history.recorded.empty());
    EXPECT_EQ(history.recorded.back(), std::make_pair(cVYRAuraSimulator::kCityAuraSeries, 126));
    Deliver();
    EXPECT_EQ(posts.Count(kMessageTypeAuraMapChanged), 1u);
    // The default threshold of 196 makes every valued cell a candidate.
    EXPECT_EQ(a.GetRiotCandidates().size(), 256u);
}

TEST_F(AuraSimulator, SmallClustersAreDroppedAndARiotStartsAtAChosenCluster)
{
    SetPropertySint32(AuraTuning(), kBaseValue0, 10);
    SetPropertyUint32Array(AuraTuning(), kRiotValues, {50, 8, 16});
    // The chance curve is level at 100, so the riot does not hang on a random draw.
    SetPropertyFloat32Array(AuraTuning(), kRiotChance, {0.0f, 100.0f, 1000.0f, 100.0f});
    cVYRAuraSimulator& a = Aura();
    // The 32 by 32 lot covers 8 x 8 = 64 grid cells and the far lot a single one, which makes 65
    // candidates under the limit of 50. The least cluster size of 16, third of the riot values,
    // then drops the lone cell.
    ResidentLot(0, 0, 32, {{0x1010, 1}});
    ResidentLot(48, 48, 4, {{0x1010, 1}});
    RunAuraCycle();
    EXPECT_EQ(a.GetRiotCandidates().size(), 65u);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(a.GetRiotClusters().empty());
    for (const auto& cluster : a.GetRiotClusters())
    {
        EXPECT_GE(cluster.count, 16);
        EXPECT_LT(cluster.x, 8) << "the lone cell far off is dropped";
    }
    ASSERT_EQ(disasters.riot.started.size(), 1u);
    EXPECT_EQ(disasters.kinds, std::vector<Uint32>{0xca380b06});
    const std::pair<Sint32, Sint32> at = disasters.riot.started[0];
    EXPECT_TRUE(std::any_of(a.GetRiotClusters().begin(), a.GetRiotClusters().end(),
                            [&](const auto& c)
                            { return 4 * c.x + 2 == at.first && 4 * c.z + 2 == at.second; }));
    // The reference taken on the disaster manager has to be given back once the riot has started.
    EXPECT_EQ(disasters.riot.refs, 0u);
}

TEST_F(AuraSimulator, TransientEffectsDecayOncePerCycle)
{
    SetPropertyFloat32Array(AuraTuning(), kKinds[1], {50.0f, 64.0f});
    cVYRAuraSimulator& a = Aura();
    ResidentLot(0, 0, 4, {{0x1010, 1}});
    cIVYRZurGridSint8* transient = a.GetTransientGrid();
    transient->SetCellValue(0, 0, 5);
    // Halving toward zero takes 5 to 2, -5 to -2 and 1 to 0. An arithmetic shift would give -3 and
    // would hold a negative effect at -1 for good.
    transient->SetCellValue(1, 0, -5);
    transient->SetCellValue(2, 0, 1);
    RunAuraCycle();
    EXPECT_EQ(transient->GetCellValue(0, 0), 2);
    EXPECT_EQ(transient->GetCellValue(1, 0), -2);
    EXPECT_EQ(transient->GetCellValue(2, 0), 0);
    // A tuned kind adds its effect; a kind beyond the four tuned ones reads nothing.
    a.AddTransientEffectOfKind(200.0f, 200.0f, 1);
    EXPECT_EQ(transient->GetCellValue(3, 3), 50);
    // Kinds 0 and 2 lie inside the table but have no tuning here, while 4 and 1000 lie beyond it.
    for (Uint32 kind : {0u, 2u, 4u, 1000u})
        a.AddTransientEffectOfKind(200.0f, 200.0f, kind);
    EXPECT_EQ(transient->GetCellValue(3, 3), 50);
}

TEST_F(AuraSimulator, EndStrikeEndsTheStrikesOfItsKind)
{
    cVYRAuraSimulator& a = Aura();
    const std::pair<Uint32, cStrikeLog> cases[] = {{0, {"police", "fire", "health", "school"}},
                                                   {1, {"police"}},
                                                   {2, {"fire"}},
                                                   {3, {"health"}},
                                                   {4, {"school"}},
                                                   {5, {}},
                                                   {0xffffffff, {}}};
    // Kind 0 ends the strikes of all four services and 1 to 4 end one each, while 5 and the
    // largest Uint32 end none.
    for (const auto& [kind, ended] : cases)
    {
        strikes.clear();
        a.EndStrike(kind);
        EXPECT_EQ(strikes, ended) << kind;
    }
}

TEST_F(AuraSimulator, TheLuaTableTakesOnlyNumbersItCanConvert)
{
    cVYRAuraSimulator& a = Aura();
    cLuaUniverse lua;
    EXPECT_EQ(lua.Run("vyrgame.aura.add_transient_effect(72, 72, 16, 40)"), 0);
    EXPECT_EQ(a.GetTransientGrid()->GetCellValue(1, 1), 40);
    EXPECT_EQ(lua.Run("vyrgame.aura.end_strike(3)"), 0);
    EXPECT_EQ(strikes, cStrikeLog{"health"});
    // 4294967296 is one past the largest Uint32. Cut to 32 bits it would be 0, the kind that ends
    // all four strikes, so a number out of range has to fail before it is converted.
    for (const char* bad :
         {"vyrgame.aura.add_transient_effect(0/0, 72, 16, 40)",
          "vyrgame.aura.add_transient_effect(72, 72, 1/0, 40)",
          "vyrgame.aura.add_transient_effect(72, 72, 16, -1/0)",
          "vyrgame.aura.add_transient_effect(72, 72, 16, 1e300)",
          "vyrgame.aura.add_transient_effect(72, 72, 16)", "vyrgame.aura.end_strike(-1)",
          "vyrgame.aura.end_strike(0/0)", "vyrgame.aura.end_strike(1/0)",
          "vyrgame.aura.end_strike(4294967296)", "vyrgame.aura.end_strike('all')"})
    {
        EXPECT_NE(lua.Run(bad), 0) << bad;
        EXPECT_EQ(a.GetTransientGrid()->GetCellValue(1, 1), 40) << bad;
        EXPECT_EQ(strikes.size(), 1u) << bad;
    }
}

TEST_F(AuraSimulator, RecordKeepsTheGridsAndTheClusters)
{
    SetPropertySint32(AuraTuning(), kBaseValue0, 10);
    SetPropertyUint32Array(AuraTuning(), kRiotValues, {50, 8, 4});
    cVYRAuraSimulator& a = Aura();
    ResidentLot(0, 0, 16, {{0x1010, 1}});
    cVYRBuildingOccupant& landmark = CivicBuilding(30, 0x620);
    SetPropertySint32Array(landmark.GetPropertyHolder(), kDepartmentEffect, {40, 8});
    Items(landmark.GetPropertyHolder(), {kDepartment}, {1}, {kLandmark}, {10}, {100.0f});
    SendOccupant(AuraTarget(), kVYRMessageInsertOccupant, landmark);
    RunAuraCycle();
    ASSERT_FALSE(a.GetRiotClusters().empty());
    cScratchSaveFile file;
    const cKWPersistResourceKey root{0x1234, 0x5678, 2};
    file.SaveRoot(root, {static_cast<cIKWSerializableObject*>(&a)});
    std::vector<void*> loaded = file.LoadRoot(root, kVYRAuraSimulatorIID, 1);
    ASSERT_NE(loaded[0], nullptr);
    cKWRefPtr<cVYRAuraSimulator> read;
    // The void pointer holds the interface that was asked for, so it goes back through
    // cIVYRAuraSimulator first; a direct cast to the class would miss an offset of that base.
    read.Attach(static_cast<cVYRAuraSimulator*>(static_cast<cIVYRAuraSimulator*>(loaded[0])));
    EXPECT_EQ(read->GetCityAura(), a.GetCityAura());
    EXPECT_EQ(read->GetRiotClusters().size(), a.GetRiotClusters().size());
    ASSERT_NE(read->GetSmoothedGrid(), nullptr);
    EXPECT_EQ(read->GetSmoothedGrid()->GetRows(), a.GetSmoothedGrid()->GetRows());
    ASSERT_NE(read->GetDepartmentGrid(kDepartment), nullptr);
    EXPECT_EQ(read->GetDepartmentGrid(kDepartment)->GetRows(),
              a.GetDepartmentGrid(kDepartment)->GetRows());
    Sint32 x = 0;
    Sint32 z = 0;
    EXPECT_EQ(read->GetLowestAura(&x, &z), a.GetLowestAura(nullptr, nullptr));
    EXPECT_FALSE(read->NeedsRebuild());
    // Versions outside 8 and 9 are refused; counts beyond the record too.
    for (Uint16 version : {7, 10})
    {
        cBytesWriteStream other;
        other.WriteUint16(version);
        cBytesReadStream wrong(other.bytes);
        EXPECT_FALSE(cKWRefPtr<cVYRAuraSimulator>(new cVYRAuraSimulator())->Read(wrong));
    }
    cBytesWriteStream record;
    cKWRefPtr<cVYRAuraSimulator> empty(new cVYRAuraSimulator());
    ASSERT_TRUE(empty->Write(record));
    // Seven null grid references, then the department count.
    const size_t departmentCount = record.bytes.size() - 4 - 8 - 2 * 10 - 4;
    // The second count fills the last four bytes, and the department count starts 4 + 8 + 20 + 4 =
    // 36 bytes before the end.
    for (size_t at : {departmentCount, record.bytes.size() - 4})
    {
        std::vector<Uint8> bytes = record.bytes;
        // In either byte order this makes the count at least 0x7f7f = 32639, far more entries than
        // the bytes left could hold.
        bytes[at] = bytes[at + 1] = 0x7f;
        cBytesReadStream beyond(bytes);
        EXPECT_FALSE(cKWRefPtr<cVYRAuraSimulator>(new cVYRAuraSimulator())->Read(beyond)) << at;
    }
}

TEST_F(AuraSimulator, AVersionEightCityRebuildsItsDepartmentGridsAfterItsInit)
{
    cVYRAuraSimulator& a = Aura();
    cBytesWriteStream record;
    ASSERT_TRUE(a.Write(record));
    // Version 8 holds one grid reference where version 9 counts the department grids; this
    // stream holds no references.
    cBytesWriteStream version;
    version.WriteUint16(8);
    std::vector<Uint8> bytes = version.bytes;
    // Leaves out the version and four bytes more, the size of one null reference. The zero
    // department count that follows then reads as the null grid reference of version 8.
    bytes.insert(bytes.end(), record.bytes.begin() + 6, record.bytes.end());
    cKWRefPtr<cVYRAuraSimulator> old(new cVYRAuraSimulator());
    cBytesReadStream in(bytes);
    ASSERT_TRUE(old->Read(in));
    EXPECT_TRUE(old->NeedsRebuild());
    // The first simulator is shut down before the loaded one takes its place; the assignment below
    // may release it, so it is not used afterwards.
    a.Shutdown();
    aura = old;
    city->subsystems[kVYRSubsystemAuraSimulator] = old.get();
    CacheCitySubsystems();
    cVYRBuildingOccupant& landmark = CivicBuilding(4, 0x630);
    landmark.SetPosition(72.0f, 0.0f, 8.0f);
    SetPropertySint32Array(landmark.GetPropertyHolder(), kDepartmentEffect, {40, 8});
    SetPropertySint32Array(landmark.GetPropertyHolder(), kBuildingEffect, {30, 8});
    Items(landmark.GetPropertyHolder(), {kDepartment}, {1}, {kLandmark}, {10}, {100.0f});
    old->Init();
    EXPECT_EQ(old->GetDepartmentGrid(kDepartment), nullptr);
    // Init leaves the rebuild pending, and this message carries it out once the city's occupants
    // are there.
    AuraEvent(kVYRMessagePostCityInit);
    ASSERT_NE(old->GetDepartmentGrid(kDepartment), nullptr);
    EXPECT_EQ(old->GetDepartmentGrid(kDepartment)->GetCellValue(1, 0), 40);
    // The rebuild takes 30 away and adds 30 again, so a grid that lacked the effect ends at 0. The
    // department grid ends at 40, since a removal makes no grid to subtract from.
    EXPECT_EQ(old->GetBuildingEffectGrid()->GetCellValue(1, 0), 0) << "taken away, then added";
    EXPECT_FALSE(old->NeedsRebuild());
}

} // namespace
