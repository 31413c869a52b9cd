/*
 * Drives a power simulator through the fixture's small city and checks what it answers, posts,
 * records and saves. Tests place plants, consumers, zones or poles, run the simulator by single
 * steps or whole cycles, then read its queries beside the fakes for budget, dated subscriptions,
 * history and posted messages. Phase 4 is the resting state between cycles, so many checks begin
 * or end there. Because the fakes keep collecting, a test that looks at one cycle first clears the
 * posts or records of earlier ones. The last tests edit the bytes of a saved record at computed
 * offsets and load them into fresh simulators.
 */
#include "framework/KWLog.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/KeptLog.h"
#include "tests/simulation/PowerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace
{

using PowerSimulator = cPowerTest;

// The order matters: the first test compares it, one by one, with the order in which Init sets the
// history limits.
constexpr Uint32 kPlantSeries[] = {0xaa120d5e, 0xaa120d61, 0xaa120d63, 0xaa120d65, 0xaa120d66,
                                   0xaa120d68, 0xaa120d6a, 0xaa120d6b, 0xaa120d6d};

TEST_F(PowerSimulator, InitMakesTheDepartmentAndRegistersOnce)
{
    cVYRDepartmentBudget* department = budget->GetDepartmentBudget(kTestPowerDepartment);
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(power->GetDepartment(), department);
    EXPECT_EQ(department->GetGroupID(), cVYRPowerSimulator::kDepartmentGroup);
    EXPECT_FLOAT_EQ(*department->GetMaximumFundingFraction(), 1.2f);
    EXPECT_NE(department->GetLineItem(1), nullptr);
    EXPECT_EQ(power->GetDepartmentFunding(), department->GetFundingFraction());

    std::vector<Uint32> kinds;
    // The list may hold subscriptions made under other names, so it is filtered before the kinds
    // are compared. The expected vector also fixes the order in which they are taken.
    for (const auto& subscription : dated.subscriptions)
        if (subscription.name == "cVYRPowerSimulator")
        {
            kinds.push_back(subscription.kind);
            EXPECT_EQ(subscription.mode, 2u);
        }
    EXPECT_EQ(kinds, (std::vector<Uint32>{6, 4, 10}));
    std::vector<std::pair<Uint32, Uint32>> limits;
    for (Uint32 series : kPlantSeries)
        limits.emplace_back(series, 2);
    // Only the last nine limits are compared, so limits set before them do not matter. The range
    // needs at least nine entries to exist.
    const std::vector<std::pair<Uint32, Uint32>> last(history.limits.end() - 9,
                                                      history.limits.end());
    EXPECT_EQ(last, limits);
    EXPECT_EQ(power->GetPhase(), 4u);
    EXPECT_FALSE(power->IsRestartRequested());
    ASSERT_NE(power->GetPowerGrid(), nullptr);
    EXPECT_EQ(power->GetPowerGrid()->GetGridID(), cVYRPowerSimulator::kGridID);
    EXPECT_EQ(power->GetPowerGrid()->GetWidth(), 64);

    const size_t subscriptions = dated.subscriptions.size();
    const size_t limitsSet = history.limits.size();
    // AddRef returns the count after its own increment, so subtracting one gives the count before
    // the probe. The Release that follows hands the probe's reference back, which keeps the probe
    // from disturbing the second reading.
    const Uint32 departmentRefs = department->AddRef() - 1;
    department->Release();
    // A second Init on a running simulator must succeed and change nothing: the same department
    // references, the same subscriptions and no further history limits.
    ASSERT_TRUE(power->Init());
    EXPECT_EQ(department->AddRef() - 1, departmentRefs) << "nothing is taken twice";
    department->Release();
    EXPECT_EQ(dated.subscriptions.size(), subscriptions);
    EXPECT_EQ(history.limits.size(), limitsSet);
}

TEST_F(PowerSimulator, NothingRunsBeforeTheConnectionsAreReady)
{
    // A second simulator is used because it has not yet been told that the connections are ready.
    // Its request for a restart has to survive the six idle steps, since it is what the first step
    // after the message acts on.
    cKWRefPtr<cVYRPowerSimulator> waiting(new cVYRPowerSimulator());
    ASSERT_TRUE(waiting->Init());
    Plant(0, 0, 1, 1, 100);
    EXPECT_TRUE(waiting->IsRestartRequested());
    for (int step = 0; step < 6; ++step)
        waiting->RunCycleStep();
    EXPECT_EQ(waiting->GetPhase(), 4u);
    EXPECT_TRUE(waiting->IsRestartRequested());
    cKWRefPtr<cKWMessage> ready(new cKWMessage(kVYRMessageConnectionsReady));
    // The message is handed straight to this simulator, so nothing else in the fixture receives
    // it. The next step then leaves phase 4 for phase 0.
    static_cast<cIKWMessageTarget*>(waiting.get())->DoMessage(ready);
    waiting->RunCycleStep();
    EXPECT_EQ(waiting->GetPhase(), 0u);
    waiting->Shutdown();
}

TEST_F(PowerSimulator, APlantPowersTheBlocksOfItsNetwork)
{
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100);
    Consumer(3, 1, 20);
    // This consumer stands far from the plant's network. It counts as unpowered, and its 20 is
    // left out of both the draw and the network demand, which is why those figures are 20 and not
    // 40.
    Consumer(30, 30, 20);
    EXPECT_TRUE(power->IsRestartRequested());
    Cycle();
    EXPECT_EQ(power->GetPhase(), 4u);
    EXPECT_TRUE(power->IsPoweredAt(3, 1));
    EXPECT_TRUE(power->IsPoweredAt(0, 0));
    EXPECT_FALSE(power->IsPoweredAt(30, 30));
    // The grid holds more than yes or no: 2 marks a powered cell, 1 a conducting cell without
    // power and 0 a cell that does not conduct or has not been rebuilt. The test that removes the
    // only plant shows the value 1.
    EXPECT_EQ(power->GetPowerGrid()->GetValue(3, 1), 2);
    EXPECT_EQ(power->GetPowerGrid()->GetValue(30, 30), 0) << "not rebuilt, not changed";
    EXPECT_EQ(power->GetCapacity(), 100);
    EXPECT_EQ(power->GetDraw(), 20);
    EXPECT_EQ(power->GetNetworkDemand(), 20);
    EXPECT_EQ(power->GetPoweredConsumerCellCount(), 1);
    EXPECT_EQ(power->GetUnpoweredConsumerCount(), 1);
    Sint32 capacity = 0;
    Sint32 output = 0;
    ASSERT_TRUE(power->GetCapacityAndOutput(&plant, capacity, output));
    EXPECT_EQ(capacity, 100);
    // Output follows what is drawn, not what the plant could give: 20 of its 100.
    EXPECT_EQ(output, 20);
}

TEST_F(PowerSimulator, OnlyADealChangeAboutPowerRestartsTheCycle)
{
    cFakeRegionalCity partner;
    cTestPowerDeal buy(kNeighborDealBuyPower, &partner, 10);
    cTestPowerDeal sell(kNeighborDealSellPower, &partner, 10);
    cTestPowerDeal water(0x4773ffe2, &partner, 10);
    struct sCase
    {
        Uint32 code;
        cIKWUnknown* deal;
        bool restarts;
    };
    // Code 0 restarts the cycle only when the object carried is a deal about power, bought or
    // sold. Code 8 is the one a finished cycle posts itself, as the quiet city test shows, so it
    // must not begin another cycle. The last two cases carry no object at all and an object that
    // is not a deal.
    const sCase cases[] = {
        {0, &buy, true},     {0, &sell, true},
        {8, &buy, false},    {0, &water, false},
        {0, nullptr, false}, {0, static_cast<cIVYRRegionalCity*>(&partner), false}};
    for (const sCase& c : cases)
    {
        // The new plant requests a cycle. The first step enters phase 0 and the second phase 1, so
        // the message arrives in the middle of a cycle, where a restart shows as a jump back to
        // phase 4.
        Plant(0, 0, 1, 1, 100);
        power->RunCycleStep();
        power->RunCycleStep();
        ASSERT_EQ(power->GetPhase(), 1u);
        Send(kVYRMessageNeighborDealChanged, c.code, 0, 0, 0, c.deal);
        EXPECT_EQ(power->GetPhase(), c.restarts ? 4u : 1u) << c.code;
        EXPECT_EQ(power->IsRestartRequested(), c.restarts) << c.code;
        // Finishes the cycle, so that the next case starts from rest with no request pending.
        Cycle();
    }
}

TEST_F(PowerSimulator, AQuietCityStaysIdle)
{
    Plant(0, 0, 1, 1, 100);
    Consumer(3, 0, 10);
    Cycle();
    EXPECT_EQ(power->GetPhase(), 4u);
    // The count is asserted first because the next line takes element 0.
    ASSERT_EQ(Posted(kVYRMessageNeighborDealChanged).size(), 1u);
    const auto done = Posted(kVYRMessageNeighborDealChanged)[0];
    EXPECT_EQ(std::vector<Uint32>(done.words, done.words + 4), (std::vector<Uint32>{8, 0, 0, 0}));
    ForgetPosts();
    history.recorded.clear();
    // Without a new request, further steps must neither leave phase 4 nor post or record anything.
    for (int step = 0; step < 10; ++step)
        power->RunCycleStep();
    EXPECT_EQ(power->GetPhase(), 4u);
    EXPECT_TRUE(Posted(kMessageTractPowerChanged).empty());
    EXPECT_TRUE(Posted(kVYRMessageNeighborDealChanged).empty());
    EXPECT_TRUE(history.recorded.empty());
}

TEST_F(PowerSimulator, RemovingTheOnlyPlantPostsEachBlockThatLostPower)
{
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100);
    Zone(0, 0, 20, 0);
    Consumer(12, 1, 10);
    Consumer(20, 1, 10);
    Cycle();
    std::set<std::pair<Sint32, Sint32>> blocks;
    // Power changes are posted by blocks of 8 x 8 cells, so the powered cells are reduced to block
    // numbers. Cells at x 0, 12 and 20 with z below 8 fall in blocks 0, 1 and 2 of the first row,
    // which gives the three expected.
    for (Sint32 x = 0; x < 64; ++x)
        for (Sint32 z = 0; z < 64; ++z)
            if (power->IsPoweredAt(x, z))
                blocks.insert({x / 8, z / 8});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(Posted(kMessageTractPowerChanged).size(), 3u) << "they gained it first";
    // The first cycle posted the same three blocks when they gained power. Those posts have to go,
    // or they would be counted as losses.
    ForgetPosts();
    Remove(plant);
    Cycle();
    EXPECT_FALSE(power->IsPoweredAt(12, 1));
    EXPECT_EQ(power->GetPowerGrid()->GetValue(12, 1), 1);
    EXPECT_EQ(power->GetPowerGrid()->GetValue(0, 3), 0) << "the plant's cells conduct no more";
    std::set<std::pair<Sint32, Sint32>> posted;
    for (const auto& post : Posted(kMessageTractPowerChanged))
    {
        // The words are the first x, first z, last x and last z of the block, both ends included.
        // Block 1 of the first row is posted as 8, 0, 15, 7.
        EXPECT_EQ(post.words[2], post.words[0] + 7);
        EXPECT_EQ(post.words[3], post.words[1] + 7);
        posted.insert(
            {static_cast<Sint32>(post.words[0] / 8), static_cast<Sint32>(post.words[1] / 8)});
    }
    EXPECT_EQ(posted, blocks);
    // The set above would hide a block posted twice, so the number of messages is compared as
    // well.
    EXPECT_EQ(Posted(kMessageTractPowerChanged).size(), blocks.size());
    EXPECT_EQ(Posted(kMessageTypePowerMapChanged).size(), 1u);
}

TEST_F(PowerSimulator, ACycleThatEndsAsTheLastPostsNoChange)
{
    Plant(0, 0, 1, 1, 100);
    Consumer(3, 0, 10);
    Cycle();
    ForgetPosts();
    Send(kVYRMessageZurNewMonth);
    Cycle();
    // The posts depend on a difference from the last result, not on a cycle having run: the cell
    // is still powered, so neither the blocks nor the map are announced again.
    EXPECT_TRUE(power->IsPoweredAt(3, 0));
    EXPECT_TRUE(Posted(kMessageTractPowerChanged).empty());
    EXPECT_TRUE(Posted(kMessageTypePowerMapChanged).empty());
}

TEST_F(PowerSimulator, TheMonthSlotWrapsAndTheFiguresAreRecorded)
{
    // Slots run from 0 to 11. Eleven months lead from slot 0 to slot 11, and the twelfth returns
    // to 0.
    for (int month = 0; month < 11; ++month)
        Send(kVYRMessageZurNewMonth);
    EXPECT_EQ(power->GetMonthSlot(), 11);
    Send(kVYRMessageZurNewMonth);
    EXPECT_EQ(power->GetMonthSlot(), 0);

    // Without consumers the unserved share is 0.
    Plant(0, 0, 1, 1, 100, 3);
    history.recorded.clear();
    Cycle();
    // The map gives lookup by series but loses the order of recording, so order and number are
    // checked on the vector itself.
    std::map<Uint32, Sint32> recorded(history.recorded.begin(), history.recorded.end());
    EXPECT_EQ(recorded.at(0xaa11f7ce), 100);
    EXPECT_EQ(recorded.at(0xaa11f7d8), 100);
    EXPECT_EQ(recorded.at(0xaa11fb59), 0);
    EXPECT_EQ(recorded.count(0xaa11f7dc), 0u) << "nothing drawn";
    // The six series listed below, the unserved share and one figure for each of the nine plant
    // series. The series 0xaa11f7dc is left out as long as nothing is drawn.
    EXPECT_EQ(history.recorded.size(), 6u + 1u + 9u);
    const std::vector<Uint32> order = {0xaa11f7ce, 0x0ab2f224, 0x4ab2f236,
                                       0xaa11f7d2, 0xaa11f7d5, 0xaa11f7d8};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(history.recorded[i].first, order[i]) << i;

    Consumer(3, 0, 30);
    Consumer(40, 40, 30);
    Send(kVYRMessageZurNewMonth);
    history.recorded.clear();
    Cycle();
    recorded = std::map<Uint32, Sint32>(history.recorded.begin(), history.recorded.end());
    EXPECT_EQ(recorded.at(0xaa120d63), 30) << "type 3's output";
    EXPECT_EQ(recorded.at(0xaa120d61), 0);
    // Two consumers ask for 30 each and only the near one is connected, so 30 of 60 goes unserved,
    // recorded as 50 percent.
    EXPECT_EQ(recorded.at(0xaa11fb59), 50);
    EXPECT_EQ(recorded.at(0xaa11f7dc), 0);
    EXPECT_EQ(power->GetRecentOutputOfType(3), 30);
    EXPECT_EQ(power->GetRecentOutput(), 30);
    EXPECT_EQ(power->GetRecentOutputOfType(10), 0);
    EXPECT_EQ(power->GetPlantCountOfType(3), 1);
    // A type number far outside the plant types answers 0 instead of failing.
    EXPECT_EQ(power->GetPlantCountOfType(99), 0);
}

TEST_F(PowerSimulator, ShutdownLetsGoOfPlantsPolesAndMaps)
{
    Plant(0, 0, 1, 1, 100);
    cVYRPowerPoleOccupant& first = Pole(10, 10);
    cVYRPowerPoleOccupant& second = Pole(14, 10);
    JoinTestPoles(first, second);
    ASSERT_EQ(first.GetConnectionCount(), 1u);
    // Shutdown must also undo links held by others: the two poles stay alive in the fixture and
    // may not keep wires to each other. The plant count is a stored figure and survives, while
    // queries that need the maps answer false or null.
    power->Shutdown();
    EXPECT_EQ(power->GetPlantCount(), 1) << "the figure stays";
    EXPECT_EQ(power->GetPoleCount(), 0u);
    EXPECT_EQ(first.GetConnectedPole(0), nullptr) << "the poles dropped their wires";
    EXPECT_EQ(power->GetPowerGrid(), nullptr);
    EXPECT_FALSE(power->IsConductorAt(0, 0));
    EXPECT_EQ(power->GetDepartmentFunding(), nullptr);
    // Init has to work again after Shutdown, taking a new grid and the same department.
    ASSERT_TRUE(power->Init());
    EXPECT_NE(power->GetPowerGrid(), nullptr);
    EXPECT_EQ(power->GetDepartment(), budget->GetDepartmentBudget(kTestPowerDepartment));
}

TEST_F(PowerSimulator, SmallQueriesAnswerTheirFixedValues)
{
    // Starts at 1 so that the check proves the call wrote 0.
    Float32 chance = 1.0f;
    power->GetStrikeChance(chance);
    EXPECT_EQ(chance, 0.0f);
    EXPECT_FALSE(power->IsOnStrike());
    EXPECT_FALSE(power->ReservedQueryA());
    EXPECT_FALSE(power->ReservedQueryB());
    EXPECT_EQ(power->GetDaysSinceReference(), -1);
    const sVYRPowerReportThresholds* thresholds = power->GetReportThresholds();
    EXPECT_FLOAT_EQ(thresholds->first, 0.5f);
    EXPECT_EQ(thresholds->second, 10);
    EXPECT_FLOAT_EQ(thresholds->third, 0.9f);
    Sint32 x = 0;
    Sint32 z = 0;
    // A cell is 16 units wide and positions are rounded down: 40 / 16 is 2.5, giving cell 2, and
    // 17 / 16 gives cell 1. The way back yields the cell's corner, so cell 2, 3 becomes 32, 48.
    power->WorldToCell(40.0f, 17.0f, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(2, 1));
    Float32 wx = 0;
    Float32 wz = 0;
    power->CellToWorld(2, 3, wx, wz);
    EXPECT_EQ(std::make_pair(wx, wz), std::make_pair(32.0f, 48.0f));
    power->CellToGridCell(5, 6, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(5, 6));
    // Cells run from 0 to 63 on both axes. Positions just outside answer false or 0.
    EXPECT_FALSE(power->IsPoweredAt(-1, 0));
    EXPECT_FALSE(power->IsConductorAt(64, 0));
    EXPECT_EQ(power->GetDemandAt(0, 64), 0);
    const cVYRPowerDemandRows* rows = nullptr;
    power->GetDemandArray(rows);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->size(), 64u);
    EXPECT_EQ(rows->front().size(), 64u);
}

// The byte layout of a record without plants or poles: a reference takes the bytes that are left
// once the fixed fields are counted.
struct sPowerRecordLayout
{
    explicit sPowerRecordLayout(const std::vector<Uint8>& bytes)
    {
        // The fixed fields add up to 10896 bytes, the figure the older record test repeats. The
        // term 64 * 64 * 2 is the demand, two bytes a cell, and 4 * 128 * 4 is four bit maps of
        // 128 words. A change to the saved fields has to be carried into this sum and the offsets
        // below.
        const size_t fixed = 12 + 4 + 16 + 8 + 20 + 8 + 64 * 64 * 2 + 480 + 40 + 4 + 40 + 4 + 4 +
                             4 + 4 * 128 * 4 + 12;
        // Two bytes of version come first and are not in the sum. The record holds two references
        // of equal size, so half of what remains is one of them.
        reference = (bytes.size() - 2 - fixed) / 2;
        monthSlot = 2 + reference;
        spareRatio = monthSlot + 12;
        rows = spareRatio + 4 + 16 + 8 + 20 + reference;
        plantCount = rows + 8 + 64 * 64 * 2 + 480 + 40;
        wordCount = plantCount + 4 + 40 + 4 + 4;
        phase = bytes.size() - 4;
        // The row count is 64, so its first byte is 64 when the low byte is stored first and 0
        // otherwise. Put and the version edits follow this order.
        leastFirst = bytes[rows] == 64;
    }
    // Overwrites four bytes in the record's own byte order. It does not grow the vector, so the
    // offset must leave four bytes before the end.
    void Put(std::vector<Uint8>& bytes, size_t at, Uint32 value) const
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<Uint8>(value >> (leastFirst ? 8 * i : 24 - 8 * i));
    }
    size_t reference;
    size_t monthSlot;
    size_t spareRatio;
    size_t rows;
    size_t plantCount;
    size_t wordCount;
    size_t phase;
    bool leastFirst;
};

TEST_F(PowerSimulator, TheRecordKeepsTheMapsTheFiguresAndThePlants)
{
    Plant(0, 0, 1, 1, 100);
    Consumer(3, 0, 20);
    Cycle();
    // Laid after the cycle, so the record is saved with work still waiting, and the loaded
    // simulator must ask for a restart.
    Line(50, 50);
    cScratchSaveFile file;
    cKWRefPtr<cVYRPowerSimulator> loaded = file.RoundTrip(*power);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPlantCount(), 1);
    EXPECT_EQ(loaded->GetCapacity(), 100);
    EXPECT_EQ(loaded->GetDraw(), 20);
    EXPECT_EQ(loaded->GetTotalDemand(), 20);
    EXPECT_EQ(loaded->GetConsumerCount(), 1);
    EXPECT_EQ(loaded->GetDemandAt(3, 0), 20);
    // 100 of capacity less 20 drawn leaves 80, a share of 0.8.
    EXPECT_FLOAT_EQ(loaded->GetSpareRatio(), 0.8f);
    EXPECT_TRUE(loaded->IsPoweredAt(3, 0));
    EXPECT_TRUE(loaded->IsConductorAt(5, 2));
    EXPECT_EQ(loaded->GetMonthSlot(), power->GetMonthSlot());
    EXPECT_EQ(loaded->GetOutputHistory(power->GetMonthSlot(), 1), 20);
    EXPECT_TRUE(loaded->IsRestartRequested());
    EXPECT_EQ(loaded->GetPhase(), 4u);
    ASSERT_NE(loaded->GetPowerGrid(), nullptr);
    EXPECT_EQ(loaded->GetPowerGrid()->GetValue(3, 0), 2);
    EXPECT_NE(loaded->GetDepartment(), nullptr);
    // Init keeps what the record brought.
    ASSERT_TRUE(loaded->Init());
    EXPECT_TRUE(loaded->IsPoweredAt(3, 0));
    cVYRPowerSimulator::cRect dirty = {};
    EXPECT_FALSE(loaded->GetDirtyRect(dirty));
    loaded->Shutdown();
}

TEST_F(PowerSimulator, AnOlderRecordKeepsItsSpareRatioAsAPercentage)
{
    cScratchSaveFile file;
    std::vector<Uint8> bytes = file.SaveRecord(*power);
    const sPowerRecordLayout layout(bytes);
    // Checks the layout against the real size before any byte is changed. The halving in the
    // constructor would hide an odd byte, but this sum would not match.
    ASSERT_EQ(bytes.size(), 2 + 2 * layout.reference + 10896);
    // Changes only the low byte of the two-byte version, whichever end it is stored at.
    bytes[layout.leastFirst ? 0 : 1] = 5;
    // In a version 5 record these four bytes are a whole number of percent, so 25 must be read as
    // 0.25.
    layout.Put(bytes, layout.spareRatio, 25);
    cKWRefPtr<cVYRPowerSimulator> old(new cVYRPowerSimulator());
    ASSERT_TRUE(file.LoadRecord(*old, &bytes));
    EXPECT_FLOAT_EQ(old->GetSpareRatio(), 0.25f);
}

TEST_F(PowerSimulator, ADamagedRecordIsRefusedOrItsCycleRestarted)
{
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*power);
    const sPowerRecordLayout layout(saved);
    // Each call damages its own copy and loads it into a new simulator, so no case sees the
    // effects of another. The simulator is handed out only when the caller wants to look at what
    // was loaded.
    const auto load = [&](const std::function<void(std::vector<Uint8>&)>& damage,
                          cKWRefPtr<cVYRPowerSimulator>* out = nullptr)
    {
        std::vector<Uint8> bytes = saved;
        damage(bytes);
        cKWRefPtr<cVYRPowerSimulator> fresh(new cVYRPowerSimulator());
        const bool read = file.LoadRecord(*fresh, &bytes);
        if (out)
            *out = fresh;
        return read;
    };
    // The untouched record must load, otherwise the refusals below would prove nothing about the
    // damage.
    EXPECT_TRUE(load([](std::vector<Uint8>&) {}));
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { b[layout.leastFirst ? 0 : 1] = 7; }));
    // Only the count is changed here and the bytes behind it stay, so the record no longer agrees
    // with itself. The next test shrinks counts and data together, and that record loads.
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.rows, 63); }))
        << "rows of another city";
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.rows + 4, 4096); }));
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.wordCount, 127); }))
        << "maps of another size";
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.plantCount, 1000); }))
        << "more plants than the record holds";
    EXPECT_FALSE(
        load([&](std::vector<Uint8>& b) { layout.Put(b, layout.wordCount - 8, 1u << 30); }))
        << "more poles than the record holds";
    // Slot 12 is one past the last, 0xffffffff is -1 when read as signed, and phase 5 lies beyond
    // 4. One bad value resets both: the third case has a valid slot 3 and still comes back with
    // slot 0.
    for (const std::pair<Uint32, Uint32>& damaged :
         {std::pair<Uint32, Uint32>{12, 2}, {0xffffffffu, 2}, {3, 5}})
    {
        const Uint32 slot = damaged.first;
        const Uint32 phase = damaged.second;
        cKWRefPtr<cVYRPowerSimulator> mended;
        ASSERT_TRUE(load(
            [&](std::vector<Uint8>& b)
            {
                layout.Put(b, layout.monthSlot, slot);
                layout.Put(b, layout.phase, phase);
            },
            &mended));
        EXPECT_EQ(mended->GetMonthSlot(), 0) << slot;
        EXPECT_EQ(mended->GetPhase(), 4u) << phase;
        EXPECT_TRUE(mended->IsRestartRequested());
    }
}

// A record whose maps were made for a city of another size opens with the consumers' demand
// taken from the buildings again, nothing powered until the next cycle and the whole city
// rebuilt at the next step, and says so in the log; a sound record opens as it was saved.
TEST_F(PowerSimulator, MapsOfAnotherCitySizeAreMadeAgainFromTheBuildings)
{
    Consumer(3, 0, 20);
    Cycle();
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*power);
    const sPowerRecordLayout layout(saved);
    const auto smaller = [&](std::vector<Uint8>& b)
    {
        // Rows and maps of a city of 32 x 32: its demand, then a word a row in each of the four
        // bit maps.
        layout.Put(b, layout.rows, 32);
        layout.Put(b, layout.rows + 4, 32);
        const size_t demand = layout.rows + 8;
        // Keeps the first 2048 bytes of demand and drops the other 6144. From here on everything
        // behind the demand lies 6144 bytes earlier.
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(demand + 32 * 32 * 2),
                b.begin() + static_cast<std::ptrdiff_t>(demand + 64 * 64 * 2));
        // The layout was computed for the full record, so the word count's offset is moved back by
        // the bytes just removed.
        const size_t words = layout.wordCount - (64 * 64 - 32 * 32) * 2;
        layout.Put(b, words, 32);
        // A row of 32 cells fits one word, so four maps take 512 bytes where four maps of 128
        // words took 2048. The fields after the maps move up unchanged.
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(words + 4 + 4 * 32 * 4),
                b.begin() + static_cast<std::ptrdiff_t>(words + 4 + 4 * 128 * 4));
    };
    for (const bool misfit : {false, true})
    {
        SCOPED_TRACE(misfit ? "maps of 32 x 32" : "a sound record");
        std::vector<Uint8> bytes = saved;
        if (misfit)
            smaller(bytes);
        cKWRefPtr<cVYRPowerSimulator> loaded(new cVYRPowerSimulator());
        ASSERT_TRUE(file.LoadRecord(*loaded, &bytes, true));
        cKeptLog log;
        // The log is a local object, so it is installed only around Init, where the misfit is
        // reported, and taken out again before it goes out of scope.
        KWSetLogService(&log);
        ASSERT_TRUE(loaded->Init());
        KWClearLogService(&log);
        const bool logged = std::any_of(log.texts.begin(), log.texts.end(),
                                        [](const std::string& text) {
                                            return text.find("cVYRPowerSimulator::Init") !=
                                                   std::string::npos;
                                        });
        // The sound record runs through the same checks and must stay silent, so a message logged
        // on every Init would fail here.
        EXPECT_EQ(logged, misfit);
        // Both records must end with the same demand: one kept it from the save, the other counted
        // it again from the one consumer still standing. A total of 40 would mean it was added
        // twice.
        EXPECT_EQ(loaded->GetDemandAt(3, 0), 20);
        EXPECT_EQ(loaded->GetConsumerCount(), 1);
        EXPECT_EQ(loaded->GetTotalDemand(), 20);
        cVYRPowerSimulator::cRect dirty = {};
        EXPECT_EQ(loaded->GetDirtyRect(dirty), misfit) << "the whole city is rebuilt";
        ASSERT_NE(loaded->GetPowerGrid(), nullptr);
        EXPECT_EQ(loaded->GetPowerGrid()->GetWidth(), 64);
        loaded->Shutdown();
    }
}

} // namespace
