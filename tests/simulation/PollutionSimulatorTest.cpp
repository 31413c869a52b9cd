/*
 * Exercises the pollution simulator through its public calls: start-up and shutdown, city-cell
 * queries, landfill marks and totals, tuning curves, messages and saved records. Tests take a
 * simulator for a 64 x 64 city from Pollution(), with any tuning it should start from set before
 * that call, drive it with Tell, Day or Month, and read the results back. The record tests save
 * such a simulator and load it into a fresh one, some after altering bytes at offsets that
 * sPollutionRecordLayout works out. Init on a loaded simulator must keep what the record brought,
 * unless its grids no longer match the city size.
 */
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/PollutionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{

using PollutionSimulator = cPollutionTest;

// Both lists are indexed by pollution kind (0 is air, 2 garbage, 3 radiation) and need an entry
// for every kind below kVYRPollutionKindCount, because the loops index them up to that count.
constexpr Uint32 kEmissionIds[] = {0x89d5bbf0, 0x89d5bbf1, 0x89d5bbf2, 0x89d5bbf3};
constexpr Uint32 kPollutionIds[] = {0x49d5bc40, 0x49d5bc41, 0x49d5bc42, 0x49d5bc43};

TEST_F(PollutionSimulator, InitMakesTheGridsTheDepartmentAndTheRegistrations)
{
    cVYRPollutionSimulator& p = Pollution();
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        cIVYRZurGridSint16* emission = p.GetEmissionGrid(kind);
        cIVYRZurGridSint16* polluted = p.GetStoredPollutionGrid(kind);
        ASSERT_NE(emission, nullptr);
        ASSERT_NE(polluted, nullptr);
        EXPECT_EQ(emission->GetGridID(), kEmissionIds[kind]);
        EXPECT_EQ(polluted->GetGridID(), kPollutionIds[kind]);
        // A grid cell spans 2 x 2 city cells, so the city's side of 64 cells gives 32 grid cells.
        EXPECT_EQ(emission->GetCellSize(), 2);
        EXPECT_EQ(emission->GetWidth(), 32);
        // Garbage lies in every city cell.
        EXPECT_EQ(polluted->GetCellSize(), kind == 2 ? 1 : 2);
    }
    EXPECT_EQ(p.GetPollutionGrid(0), p.GetStoredPollutionGrid(0));
    EXPECT_EQ(p.GetPollutionGrid(2), p.GetStoredPollutionGrid(2));
    // Radiation has a stored grid as well, checked in the loop above, but the map handed out for
    // kind 3 is the emission grid. Kind 4 is past the last kind and gives null.
    EXPECT_EQ(p.GetPollutionGrid(3), p.GetEmissionGrid(3)) << "the radiation map";
    EXPECT_EQ(p.GetPollutionGrid(4), nullptr);
    // Integer division: 1024 / 15 is 68 grid cells a day. Fifteen days at that rate cover 1020
    // cells, so 4 are left for a sixteenth.
    EXPECT_EQ(p.GetCellsPerDay(), 32u * 32u / 15u);
    // 64 blocks for 4096 city cells is 64 cells a block. The 128 x 128 city in the last test keeps
    // that ratio with 256 blocks.
    EXPECT_EQ(p.GetBlockCount(), 64u);

    cVYRDepartmentBudget* department = budget->GetDepartmentBudget(kTestPollutionDepartment);
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(p.GetDepartment(), department);
    EXPECT_EQ(department->GetGroupID(), cVYRPollutionSimulator::kDepartmentGroup);
    EXPECT_FLOAT_EQ(*department->GetMaximumFundingFraction(), 1.2f);
    for (Uint32 line : {10u, 20u, 30u})
        EXPECT_NE(department->GetLineItem(line), nullptr) << line;

    // The subscriber list is filtered by name, and comparing whole vectors also fixes the order, 6
    // before 4, and rules out duplicates.
    std::vector<Uint32> kinds;
    for (const auto& subscription : dated.subscriptions)
        if (subscription.name == "cVYRPollutionSimulator")
        {
            kinds.push_back(subscription.kind);
            EXPECT_EQ(subscription.mode, 2u);
        }
    EXPECT_EQ(kinds, (std::vector<Uint32>{6, 4}));
    // Asserted rather than expected, since back() on an empty vector is undefined.
    ASSERT_FALSE(history.limits.empty());
    EXPECT_EQ(history.limits.back(), (std::pair<Uint32, Uint32>{0xea110138, 2}));

    // The prop developer asks the third sub-object.
    ASSERT_EQ(props.sources.size(), 1u);
    // The interface comes back as a void pointer, so it may only be cast to the type that the
    // requested id stands for. Comparing it with the registered source shows that both routes lead
    // to the same sub-object.
    void* raw = nullptr;
    ASSERT_TRUE(p.QueryInterface(kVYRWealthRequesterIID, &raw));
    cKWRefPtr<cIVYRWealthRequester> source;
    source.Attach(static_cast<cIVYRWealthRequester*>(raw));
    EXPECT_EQ(source.get(), props.sources[0]);
    EXPECT_EQ(source->GetRequesterID(), 0xe9a4300bu);
    EXPECT_FALSE(source->ChoosesProps());
    EXPECT_EQ(source->ChooseProp({1, 2}, 0, 0), 0u);
    // The test drops its own hold on the requester before Shutdown is checked.
    source.Reset();

    // A second Init adds nothing; Shutdown lets every registration go.
    EXPECT_TRUE(p.Init());
    EXPECT_EQ(props.sources.size(), 1u);
    EXPECT_TRUE(p.Shutdown());
    EXPECT_TRUE(props.sources.empty());
    EXPECT_EQ(std::count_if(dated.subscriptions.begin(), dated.subscriptions.end(),
                            [](const auto& s) { return s.name == "cVYRPollutionSimulator"; }),
              0);
    EXPECT_EQ(p.GetEmissionGrid(0), nullptr);
    // The fixture's pointer is cleared once the simulator has been shut down; p must not be used
    // after this.
    pollution.Reset();
}

TEST_F(PollutionSimulator, TheQueriesReadAndWriteCityCells)
{
    cVYRPollutionSimulator& p = Pollution();
    // 16000 and 15999 sit on either side of the default threshold, which is inclusive: a value
    // equal to it already counts as polluted.
    p.SetAirPollution(5, 7, 16000);
    p.SetWaterPollution(5, 7, 15999);
    // The cell-size-2 grids answer for all four city cells of the grid cell.
    EXPECT_EQ(Air(p, 4, 6), 16000);
    EXPECT_EQ(Water(p, 4, 7), 15999);
    EXPECT_TRUE(p.IsAirPolluted(5, 6));
    EXPECT_FALSE(p.IsWaterPolluted(5, 6));
    // Read as unsigned, -3 becomes 65533 in 16 bits or 4294967293 in 32, either of them far above
    // 16000, so a negative value counts as polluted.
    p.SetAirPollution(9, 9, -3);
    EXPECT_EQ(Air(p, 9, 9), -3) << "sign-extended";
    EXPECT_TRUE(p.IsAirPolluted(9, 9)) << "the comparison is unsigned";
    // Valid city coordinates run from 0 to 63. One step outside on each side must read as zero,
    // not as the nearest edge cell.
    for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {64, 0}, {0, 64}})
    {
        EXPECT_EQ(Air(p, x, z), 0);
        EXPECT_EQ(Garbage(p, x, z), 0);
        EXPECT_FALSE(p.IsRadioactive(x, z));
    }
    // Cell 63 is the nearest one inside, so it would show the 100 if the write were clamped to the
    // edge.
    p.SetAirPollution(64, 0, 100);
    EXPECT_EQ(Air(p, 63, 0), 0) << "a write outside the city goes nowhere";

    // SetCellValue takes grid cells while GetEmissionValue takes city cells. Grid cell (1, 1)
    // covers city cells 2 to 3 both ways, and (2, 1) covers x 4 to 5 and z 2 to 3, which is where
    // the queries at (2, 2) and (5, 3) land.
    p.GetEmissionGrid(0)->SetCellValue(1, 1, -40);
    p.GetEmissionGrid(0)->SetCellValue(2, 1, 40);
    EXPECT_EQ(p.GetEmissionValue(0, 2, 2), 0) << "a negative emission reads 0";
    EXPECT_EQ(p.GetEmissionValue(0, 5, 3), 40);
    EXPECT_EQ(p.GetEmissionValue(4, 5, 3), 0);
    // City cell (10, 10) halves to grid cell (5, 5), which also covers (11, 11). The write must
    // also mark kind 3 as changed.
    p.SetRadiationEmission(10, 10, 200);
    EXPECT_TRUE(p.IsRadioactive(11, 11));
    EXPECT_EQ(p.GetPollutionGrid(3)->GetCellValue(5, 5), 200);
    EXPECT_TRUE(p.IsDirty(3));
}

TEST_F(PollutionSimulator, OnlyALandfillCellTakesTheMarkAndGarbageKeepsIt)
{
    zones.Set(3, 3, 3, 4, 14);
    cVYRPollutionSimulator& p = Pollution();
    p.MarkLandfillCell(2, 3, true);
    EXPECT_FALSE(p.IsLandfillCellFilled(2, 3)) << "not a landfill";
    p.MarkLandfillCell(3, 3, true);
    // The repeated mark must not be counted again: three calls on two cells give a count of 2.
    p.MarkLandfillCell(3, 3, true);
    p.MarkLandfillCell(3, 4, true);
    EXPECT_TRUE(p.IsLandfillCellFilled(3, 3));
    EXPECT_EQ(p.GetFilledLandfillCells(), 2u);
    // Garbage values keep 15 bits, so 0xffff reads back as 0x7fff and its top bit must neither set
    // nor clear the mark. The last pass leaves 0x7fff in both cells, which the threshold check and
    // the unmarking check below rely on.
    for (Uint16 value : {Uint16{0}, Uint16{1234}, Uint16{0x7fff}, Uint16{0xffff}})
    {
        p.SetGarbage(3, 3, value);
        EXPECT_TRUE(p.IsLandfillCellFilled(3, 3)) << value;
        EXPECT_EQ(Garbage(p, 3, 3), value & 0x7fff);
        p.SetGarbage(2, 3, value);
        EXPECT_FALSE(p.IsLandfillCellFilled(2, 3)) << "a value cannot set the mark";
    }
    EXPECT_TRUE(p.IsGarbageOverThreshold(2, 3));
    p.MarkLandfillCell(3, 3, false);
    EXPECT_FALSE(p.IsLandfillCellFilled(3, 3));
    EXPECT_EQ(Garbage(p, 3, 3), 0x7fff) << "the garbage stays";
    p.MarkLandfillCell(3, 4, false);
    // Clearing an unmarked cell must not lower the count again; it is unsigned and would wrap
    // below zero.
    p.MarkLandfillCell(3, 4, false);
    EXPECT_EQ(p.GetFilledLandfillCells(), 0u);
}

TEST_F(PollutionSimulator, TheLandfillFiguresStayInRange)
{
    cVYRPollutionSimulator& p = Pollution();
    constexpr Sint32 kMax = std::numeric_limits<Sint32>::max();
    // The content is held between 0 and the largest Sint32: adding 100 to kMax - 10 stops at kMax,
    // and after -kMax has emptied it, a further -5 leaves it at 0.
    p.AddToLandfill(kMax - 10);
    p.AddToLandfill(100);
    EXPECT_EQ(p.GetLandfillContent(), kMax);
    p.AddToLandfill(-kMax);
    p.AddToLandfill(-5);
    EXPECT_EQ(p.GetLandfillContent(), 0);
    // The monthly total needs 64 bits and has no limits here: two additions reach 2 * kMax, and
    // four subtractions then bring it to -2 * kMax.
    p.AddToLandfilled(kMax);
    p.AddToLandfilled(kMax);
    EXPECT_EQ(p.GetThisMonth().landfilled, 2 * static_cast<Sint64>(kMax));
    for (int i = 0; i < 4; ++i)
        p.AddToLandfilled(-kMax);
    EXPECT_EQ(p.GetThisMonth().landfilled, -2 * static_cast<Sint64>(kMax)) << "no floor";
    p.SetLandfillCapacity(900);
    EXPECT_EQ(p.GetLandfillCapacity(), 900);
}

TEST_F(PollutionSimulator, TheTuningHasItsDefaultsAndItsValues)
{
    Pollution();
    EXPECT_EQ(pollution->GetMaxGarbageValue(), 32767u);
    EXPECT_FLOAT_EQ(pollution->GetGarbageDisplayScale(), 0.125f);
    EXPECT_EQ(pollution->GetTuningValueA(), 27000u);
    EXPECT_EQ(pollution->GetTuningValueB(), 32000u);
    EXPECT_EQ(pollution->GetTuningValueC(), 27000u);
    EXPECT_EQ(pollution->GetTuningValueD(), 32000u);
    EXPECT_FLOAT_EQ(pollution->GetGarbageCostPerUnit(), 0.0f);

    cIKWPropertyHolder* tuned = Retune();
    SetPropertyUint32(tuned, 0x4a65267a, 1000);
    SetPropertyFloat32(tuned, 0x09135482, 0.5f);
    SetPropertyUint32(tuned, 0x49134bdd, 1);
    SetPropertyUint32(tuned, 0x09134be2, 2);
    SetPropertyUint32(tuned, 0x49134bd4, 3);
    SetPropertyUint32(tuned, 0x89135044, 4);
    // This property is the air threshold, so the 100 written below counts as polluted now and no
    // longer does once the property is gone.
    SetPropertyUint32(tuned, 0xa91351a6, 100);
    SetPropertyFloat32(tuned, kTestGarbageCost, 2.5f);
    // The array holds pairs of input and output. Between (0, 0) and (1, 4) the curve is linear, so
    // 0.5 gives 2.
    SetPropertyFloat32Array(tuned, 0x0911e2e8, {0.0f, 0.0f, 1.0f, 4.0f});
    Reload(*pollution);
    EXPECT_EQ(pollution->GetMaxGarbageValue(), 1000u);
    EXPECT_FLOAT_EQ(pollution->GetGarbageDisplayScale(), 0.5f);
    // The four values are 1, 2, 3 and 4, so the sum shows that they were all taken, but not which
    // getter returns which.
    EXPECT_EQ(pollution->GetTuningValueA() + pollution->GetTuningValueB() +
                  pollution->GetTuningValueC() + pollution->GetTuningValueD(),
              10u);
    pollution->SetAirPollution(0, 0, 100);
    EXPECT_TRUE(pollution->IsAirPolluted(0, 0));
    EXPECT_FLOAT_EQ(pollution->GetGarbageCostPerUnit(), 2.5f);
    EXPECT_FLOAT_EQ(pollution->GetAgingByFunding().Evaluate(0.5f), 2.0f);

    // An edit that drops the properties brings the defaults and the constant 1 back; the
    // garbage cost keeps the value it had.
    Retune();
    Reload(*pollution);
    EXPECT_EQ(pollution->GetMaxGarbageValue(), 32767u);
    EXPECT_FALSE(pollution->IsAirPolluted(0, 0));
    EXPECT_FLOAT_EQ(pollution->GetGarbageCostPerUnit(), 2.5f);
    EXPECT_FLOAT_EQ(pollution->GetAgingByFunding().Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(pollution->GetAgingByFunding().Evaluate(7.0f), 1.0f);
}

TEST_F(PollutionSimulator, TwoSimulatorsShareTheClassWideTuningButNotTheirOwnCurves)
{
    // Set before Pollution(), so that the first simulator loads a utilisation curve of 3. The
    // tuning that replaces it holds neither curve.
    SetPropertyFloat32Array(PollutionTuning(), 0x0911e2e9, {0.0f, 3.0f});
    SetPropertyFloat32Array(PollutionTuning(), kTestPropLevelCurve, {0.0f, 6.0f});
    Pollution();
    second = new cVYRPollutionSimulator();
    ASSERT_TRUE(second->Init());
    cIKWPropertyHolder* tuned = Retune();
    SetPropertyUint32(tuned, 0x4a65267a, 77);
    SetPropertyFloat32(tuned, kTestGarbageCost, 4.0f);
    // Only the second simulator reloads. The garbage maximum and the prop level curve change for
    // both, whereas the first keeps its own aging curve and garbage cost.
    Reload(*second);
    EXPECT_EQ(pollution->GetMaxGarbageValue(), 77u);
    EXPECT_EQ(second->GetMaxGarbageValue(), 77u);
    EXPECT_FLOAT_EQ(
        cVYRPollutionSimulator::SharedCurve(cVYRPollutionSimulator::kPropLevelCurve).Evaluate(0.0f),
        1.0f)
        << "the shared curves follow the last load";
    EXPECT_FLOAT_EQ(pollution->GetAgingByUtilisation().Evaluate(0.0f), 3.0f);
    EXPECT_FLOAT_EQ(second->GetAgingByUtilisation().Evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(pollution->GetGarbageCostPerUnit(), 0.0f);
    EXPECT_FLOAT_EQ(second->GetGarbageCostPerUnit(), 4.0f);
}

TEST_F(PollutionSimulator, ACurveWithoutPointsGivesTheFactorOne)
{
    SetPropertyFloat32Array(PollutionTuning(), kTestPropLevelCurve, {});
    SetPropertyFloat32Array(PollutionTuning(), kTestFundingCurve, {});
    Pollution();
    Tell(*pollution, kVYRMessageZurBegin);
    EXPECT_FLOAT_EQ(pollution->GetCapacityMultiplier(), 1.0f);
    EXPECT_EQ(pollution->GetLevel(0, 0, 3, 3), 1);
    // The plant's own age curve is empty too, so its capacity of 100 comes back unreduced although
    // its wear is set to 0.5.
    cVYRBuildingOccupant& plant = Facility(
        1, 1, cVYRPollutionSimulator::kIncineratorCapacity, 100,
        [](cIKWPropertyHolder* properties)
        {
            SetPropertyFloat32Array(properties, cVYRPollutionSimulator::kAgeCurveProperty, {});
            SetPropertyFloat32(properties, cVYRPollutionSimulator::kWearProperty, 0.5f);
        });
    Float32 factor = 0.0f;
    EXPECT_TRUE(pollution->GetAgeFactor(&plant, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    Uint32 capacity = 0;
    EXPECT_TRUE(pollution->GetEffectiveCapacity(cVYRPollutionSimulator::kIncineratorCapacity,
                                                &plant, capacity));
    EXPECT_EQ(capacity, 100u);
}

TEST_F(PollutionSimulator, TheViewLevelShowsOrHidesTheEffects)
{
    cVYRPollutionSimulator& p = Pollution();
    EXPECT_TRUE(p.IsShowingEffects());
    const Uint32 underground = 2;
    const Uint32 surface = 1;
    EXPECT_TRUE(Tell(p, kVYRMessagePreViewLevelChange, &underground));
    EXPECT_FALSE(p.IsShowingEffects());
    // Sent while the effects are hidden, so falling back to a shown state would be noticed.
    EXPECT_TRUE(Tell(p, kVYRMessagePreViewLevelChange));
    EXPECT_FALSE(p.IsShowingEffects()) << "a message without the level changes nothing";
    EXPECT_TRUE(Tell(p, kVYRMessagePreViewLevelChange, &surface));
    EXPECT_TRUE(p.IsShowingEffects());
    EXPECT_TRUE(Tell(p, 0x12345678)) << "every message is taken";
}

// The byte layout of a record of the 64 x 64 city without facilities: a reference takes the
// bytes that are left once the fixed fields are counted.
struct sPollutionRecordLayout
{
    // The scan iterator's part: 23 bytes, a four-byte cell count, the 32 x 32 grid cells at two
    // bytes each, then 12 more bytes, 2087 in all.
    static constexpr size_t kIteratorBytes = 3 + 20 + 4 + 2 * 32 * 32 + 12;
    static constexpr size_t kFixedBytes = 249 + kIteratorBytes;
    explicit sPollutionRecordLayout(const std::vector<Uint8>& bytes)
    {
        // What exceeds the fixed 2336 bytes is shared by nine references of equal size. The
        // division drops a remainder, so the older-records test checks the total again. The
        // offsets below count only eight references; the ninth lies after landfillContent.
        reference = (bytes.size() - kFixedBytes) / 9;
        lists = 2 + 8 * reference + 8;
        zonedCells = lists + 16 + 12 + 24;
        overflowLastMonth = zonedCells + 4 + 35;
        monthTotals = overflowLastMonth + 4;
        iteratorCount = monthTotals + 112 + 16 + 23;
        dirty = monthTotals + 112 + 16 + kIteratorBytes;
        landfillContent = dirty + 4 + 4;
        // The version is a two-byte 4, so a leading 4 means the low byte comes first. The layout
        // must therefore be built from an unaltered record of version 4, before SetVersion changes
        // that byte.
        leastFirst = bytes[0] == 4;
    }
    void Put(std::vector<Uint8>& bytes, size_t at, Uint32 value) const
    {
        // Writes in the record's own byte order: 2 becomes 02 00 00 00 with the low byte first,
        // and 00 00 00 02 otherwise.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<Uint8>(value >> (leastFirst ? 8 * i : 24 - 8 * i));
    }
    void SetVersion(std::vector<Uint8>& bytes, Uint8 version) const
    {
        bytes[leastFirst ? 0 : 1] = version;
    }
    size_t reference;
    size_t lists;
    size_t zonedCells;
    size_t overflowLastMonth;
    size_t monthTotals;
    size_t iteratorCount;
    size_t dirty;
    size_t landfillContent;
    bool leastFirst;
};

TEST_F(PollutionSimulator, TheRecordKeepsTheGridsTheFiguresAndTheFacilities)
{
    cVYRPollutionSimulator& p = Pollution();
    Inserted(Facility(2, 2, cVYRPollutionSimulator::kIncineratorCapacity, 50));
    // City cells 10 to 11 are grid cell (5, 5), the one whose emissions are compared after
    // loading.
    Inserted(Source(10, 10, 11, 11, {100, 200, 300, 40}));
    p.SetAirPollution(6, 6, 1200);
    p.SetGarbage(7, 7, 321);
    p.AddToLandfill(444);
    p.SetLandfillCapacity(555);
    Day(3);
    // The scan position is noted before saving, because it must survive both the load and the
    // later Init.
    Uint32 x = 0;
    Uint32 z = 0;
    p.GetScanCell(x, z);

    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRPollutionSimulator> loaded = file.RoundTrip(p, &bytes);
    ASSERT_TRUE(loaded);
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        ASSERT_NE(loaded->GetEmissionGrid(kind), nullptr);
        ASSERT_NE(loaded->GetStoredPollutionGrid(kind), nullptr) << "saved though all zero";
        EXPECT_EQ(loaded->GetEmissionGrid(kind)->GetCellValue(5, 5),
                  p.GetEmissionGrid(kind)->GetCellValue(5, 5));
    }
    EXPECT_EQ(Air(*loaded, 6, 6), Air(p, 6, 6));
    EXPECT_EQ(Garbage(*loaded, 7, 7), 321);
    EXPECT_EQ(loaded->GetIncineratorCount(), 1u);
    EXPECT_EQ(loaded->GetCellsPerDay(), p.GetCellsPerDay());
    EXPECT_EQ(loaded->GetCellIterator().cells, p.GetCellIterator().cells);
    EXPECT_EQ(loaded->GetCellIterator().index, p.GetCellIterator().index);
    EXPECT_EQ(loaded->GetThisMonth().produced, p.GetThisMonth().produced);
    EXPECT_EQ(loaded->GetUncollectedGarbage(), p.GetUncollectedGarbage());
    EXPECT_EQ(loaded->GetLandfillContent(), 444);
    EXPECT_EQ(loaded->GetLandfillCapacity(), 555);
    EXPECT_EQ(loaded->GetCycleZonedCells(), p.GetCycleZonedCells());
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
        EXPECT_EQ(loaded->IsDirty(kind), p.IsDirty(kind)) << kind;
    EXPECT_NE(loaded->GetDepartment(), nullptr);

    // Init keeps what the record brought and registers nothing twice.
    cIVYRZurGridSint16* air = loaded->GetStoredPollutionGrid(0);
    ASSERT_TRUE(loaded->Init());
    EXPECT_EQ(loaded->GetStoredPollutionGrid(0), air);
    Uint32 loadedX = 0;
    Uint32 loadedZ = 0;
    loaded->GetScanCell(loadedX, loadedZ);
    EXPECT_EQ(std::make_pair(loadedX, loadedZ), std::make_pair(x, z));
    EXPECT_EQ(Garbage(*loaded, 7, 7), 321);
    EXPECT_EQ(props.sources.size(), 1u);
    loaded->Shutdown();
}

TEST_F(PollutionSimulator, OlderRecordsSkipTheirOldFieldsAndLaterOnesAreRefused)
{
    cVYRPollutionSimulator& p = Pollution();
    Inserted(Source(10, 10, 11, 11, {100, 200, 300, 40}));
    // A month must end so that the last-month figures are filled. The check below needs a nonzero
    // overflow, or the 0 expected from older records would prove nothing.
    Day(20);
    Month();
    Day();
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(p);
    const sPollutionRecordLayout layout(saved);
    ASSERT_EQ(saved.size(), layout.kFixedBytes + 9 * layout.reference);
    ASSERT_GT(p.GetOverflowLastMonth(), 0u);
    const auto load = [&](const std::function<void(std::vector<Uint8>&)>& change,
                          cKWRefPtr<cVYRPollutionSimulator>* out = nullptr)
    {
        // Each call starts from a fresh copy of the saved bytes, so changes do not add up. The
        // simulator is handed out even when the load fails.
        std::vector<Uint8> bytes = saved;
        change(bytes);
        cKWRefPtr<cVYRPollutionSimulator> fresh(new cVYRPollutionSimulator());
        const bool read = file.LoadRecord(*fresh, &bytes, true);
        if (out)
            *out = fresh;
        return read;
    };
    const auto withoutOverflow = [&](std::vector<Uint8>& b)
    {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(layout.overflowLastMonth),
                b.begin() + static_cast<std::ptrdiff_t>(layout.overflowLastMonth + 4));
    };
    cKWRefPtr<cVYRPollutionSimulator> old;
    ASSERT_TRUE(load(
        [&](std::vector<Uint8>& b)
        {
            // Version 3 differs from 4 only in lacking the four overflow bytes, which then load as
            // 0.
            layout.SetVersion(b, 3);
            withoutOverflow(b);
        },
        &old));
    EXPECT_EQ(old->GetOverflowLastMonth(), 0u);
    EXPECT_EQ(old->GetLastMonthProduced(), p.GetLastMonthProduced());

    for (Uint8 version : {Uint8{0}, Uint8{2}})
    {
        ASSERT_TRUE(load(
            [&](std::vector<Uint8>& b)
            {
                layout.SetVersion(b, version);
                // The edits go from the back of the record to the front. Each one shifts only the
                // bytes behind it, so the layout's offsets still hold for the edits that follow.
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(layout.dirty + 4), 4, 0x5a);
                withoutOverflow(b);
                // The old string: its length, then its characters.
                std::vector<Uint8> text(4 + 2);
                layout.Put(text, 0, 2);
                text[4] = 'o';
                text[5] = 'k';
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(layout.zonedCells + 4),
                         text.begin(), text.end());
            },
            &old))
            << int(version);
        EXPECT_EQ(old->GetOverflowLastMonth(), 0u);
        EXPECT_EQ(old->GetGarbageAverage(), p.GetGarbageAverage());
        EXPECT_EQ(old->GetLastMonthProduced(), p.GetLastMonthProduced());
        EXPECT_FLOAT_EQ(old->GetCapacityMultiplier(), p.GetCapacityMultiplier());
        EXPECT_EQ(old->GetLandfillCapacity(), p.GetLandfillCapacity());
        EXPECT_NE(old->GetDepartment(), nullptr);
    }

    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.SetVersion(b, 5); }));
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.lists, 1000); }))
        << "more water treatment plants than the record holds";
    // A count this large can wrap when turned into a byte size: 2^30 times 4 is 0 in 32 bits. It
    // has to be refused all the same.
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.lists + 12, 1u << 30); }))
        << "more recycling centres than the record holds";
    EXPECT_FALSE(
        load([&](std::vector<Uint8>& b) { layout.Put(b, layout.iteratorCount, 0x10000000); }))
        << "more scan cells than the record holds";
    // Cuts the record off just before the dirty flags, so the load runs out of bytes.
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { b.resize(layout.dirty); }));
}

TEST_F(PollutionSimulator, ALoadedNegativeLandfillContentReadsZero)
{
    cVYRPollutionSimulator& p = Pollution();
    cScratchSaveFile file;
    std::vector<Uint8> bytes = file.SaveRecord(p);
    const sPollutionRecordLayout layout(bytes);
    layout.Put(bytes, layout.landfillContent, static_cast<Uint32>(-250));
    cKWRefPtr<cVYRPollutionSimulator> loaded(new cVYRPollutionSimulator());
    ASSERT_TRUE(file.LoadRecord(*loaded, &bytes, true));
    EXPECT_EQ(loaded->GetLandfillContent(), 0);
    // Had -250 stayed stored behind the getter, adding 10 would give -240, which the floor turns
    // into 0 and not 10.
    loaded->AddToLandfill(10);
    EXPECT_EQ(loaded->GetLandfillContent(), 10) << "the reset was stored";
}

TEST_F(PollutionSimulator, LoadedGridsThatDoNotFitTheCityAreMadeAnew)
{
    cVYRPollutionSimulator& p = Pollution();
    p.SetAirPollution(4, 4, 900);
    Day(2);
    cScratchSaveFile file;
    cKWRefPtr<cVYRPollutionSimulator> loaded = file.RoundTrip(p);
    ASSERT_TRUE(loaded);
    // The city the record is loaded into is larger.
    city->SetCitySize(128 * 16.0f, 128 * 16.0f);
    ASSERT_TRUE(loaded->Init());
    ASSERT_EQ(loaded->GetEmissionGrid(0)->GetWidth(), 64);
    EXPECT_EQ(Air(*loaded, 4, 4), 0);
    EXPECT_EQ(loaded->GetCellsPerDay(), 64u * 64u / 15u);
    EXPECT_EQ(loaded->GetBlockCount(), 256u);
    // Runs a day on the new grids, so that a scan left over from the smaller city would be put to
    // use here.
    Tell(*loaded, kVYRMessageZurNewDay);
    loaded->Shutdown();
}

} // namespace
