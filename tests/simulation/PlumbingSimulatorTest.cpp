/*
 * Drives the plumbing simulator through its messages, its monthly wear and its saved record, and
 * checks the state it is left in. The cycle tests count single steps or messages, since each one
 * moves the simulator by one state; the wear tests either call UpdatePipeWear with a funding
 * fraction or let a month pass through Cycle. The record tests save a simulator, change chosen
 * bytes and load the result into a new one, which needs Init before it can run in the city. The
 * byte positions come from sPlumbingRecordLayout, which must follow the order in which the record
 * is written.
 */
#include "framework/KWLog.h"
#include "framework/cIKWMessageTarget.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/KeptLog.h"
#include "tests/simulation/PlumbingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using PlumbingSimulator = cPlumbingTest;

TEST_F(PlumbingSimulator, AnswersItsInterfacesAndShutsDownOnlyOnce)
{
    cKWRefPtr<cVYRPlumbingSimulator> fresh(new cVYRPlumbingSimulator());
    EXPECT_EQ(fresh->GetState(), cPlumbing::kStateIdle) << "a new simulator is idle";
    EXPECT_TRUE(fresh->Shutdown()) << "without Init";
    for (Uint32 iid : {kKWUnknownIID, kVYRPlumbingSimulatorIID, kKWMessageTargetIID, 0xe4fda3d4u})
    {
        // A new holder for each identifier, so the reference a successful query hands out is
        // released before the next one.
        cKWRefPtr<cIKWUnknown> answer;
        EXPECT_TRUE(fresh->QueryInterface(iid, answer.AsPPVoid())) << std::hex << iid;
    }
    // Holds a known address, so the check after the refused query shows that the output pointer
    // was left alone.
    void* untouched = &fresh;
    EXPECT_FALSE(fresh->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &fresh);
    EXPECT_EQ(fresh->GetClassID(), kVYRPlumbingSimulatorCID);
    EXPECT_TRUE(water->Shutdown());
    // The second call must succeed as well, and TearDown makes a third on the same object.
    EXPECT_TRUE(water->Shutdown());
    EXPECT_EQ(water->GetWaterMap(), nullptr);
}

TEST_F(PlumbingSimulator, NothingRunsBeforeTheConnectionsAreReady)
{
    // SetUp has already told its simulator that the connections are ready, so the test replaces it
    // with one that was initialised but has not had that message.
    water->Shutdown();
    water = new cVYRPlumbingSimulator();
    ASSERT_TRUE(water->Init());
    Source(10, 10, 10, 10, 100);
    SendWater(kVYRMessageZurNewMonth);
    for (int step = 0; step < 5; ++step)
        EXPECT_TRUE(SendWater(kVYRMessageZurNewDay));
    EXPECT_EQ(water->GetState(), 0u);
    EXPECT_EQ(water->GetCycleCount(), 0);
    // Neither the month nor the five days counted before this message. After it, a single day
    // takes the simulator from state 0 to 1 and starts the first cycle.
    SendWater(kVYRMessageConnectionsReady);
    EXPECT_TRUE(SendWater(kVYRMessageZurNewDay));
    EXPECT_EQ(water->GetState(), 1u);
    EXPECT_EQ(water->GetCycleCount(), 1);
}

TEST_F(PlumbingSimulator, EachEventRunsOneStateAndTheIdleSliceGivesItsResult)
{
    Source(10, 10, 10, 10, 100);
    // The request Init and the insertion made starts a second cycle at the end of the first.
    const Uint32 expected[] = {1, 2, 3, 4, 3, 5, 6, 7, 8, 9, 1};
    for (Uint32 state : expected)
    {
        EXPECT_TRUE(SendWater(kVYRMessageZurIdle, 0, 0, 5));
        EXPECT_EQ(water->GetState(), state);
    }
    // A walk over the city that runs out answers false and stays in its state.
    RunWater();
    SendWater(kVYRMessageZurNewMonth);
    // Steps up to the building walk in state 6; the limit of 20 keeps a cycle that does not get
    // there from looping forever.
    for (int step = 0; step < 20 && water->GetState() != 6; ++step)
        water->RunCycleStep(cPlumbing::kDayBudget);
    ASSERT_EQ(water->GetState(), 6u);
    cVYRZurTimeSliceTuning& tuning = cPlumbing::GetBuildingWalkTuning();
    const cVYRZurTimeSliceTuning kept = tuning;
    // With this tuning and a negative clock rate the slice has run out at its first test, so the
    // walk cannot finish in one call. Both settings are shared beyond this test and are put back
    // before the walk is allowed to end.
    tuning = {1, 0};
    VYRSetZurCyclesPerMillisecond(-1e9f);
    EXPECT_FALSE(SendWater(kVYRMessageZurIdle, 0, 0, 0));
    EXPECT_EQ(water->GetState(), 6u);
    VYRSetZurCyclesPerMillisecond(1e9f);
    tuning = kept;
    EXPECT_TRUE(SendWater(kVYRMessageZurIdle, 0, 0, 5));
    EXPECT_EQ(water->GetState(), 7u);
}

// Three things decide whether the message ends a cycle: the deal must be for water, the first word
// must be 0, and a cycle must be under way. The power deal and the first word 1 are tried first,
// and the state has to stay at 3 through both.
TEST_F(PlumbingSimulator, AWaterDealChangeEndsTheRunningCycle)
{
    Source(10, 10, 10, 10, 100);
    for (int step = 0; step < 3; ++step)
        water->RunCycleStep(cPlumbing::kDayBudget);
    cFakeRegionalCity partner;
    cTestPowerDeal power(kNeighborDealBuyPower, &partner, 5);
    SendWater(kVYRMessageNeighborDealChanged, 0, 0, 0, &power);
    EXPECT_EQ(water->GetState(), 3u) << "another resource";
    cTestPowerDeal deal(kNeighborDealSellWater, &partner, 5);
    SendWater(kVYRMessageNeighborDealChanged, 1, 0, 0, &deal);
    EXPECT_EQ(water->GetState(), 3u) << "another change";
    SendWater(kVYRMessageNeighborDealChanged, 0, 0, 0, &deal);
    EXPECT_EQ(water->GetState(), cPlumbing::kStateIdle);
    EXPECT_TRUE(water->IsRestartRequested());
    water->RunCycleStep(cPlumbing::kDayBudget);
    EXPECT_EQ(water->GetState(), 1u) << "a new cycle at once";
}

TEST_F(PlumbingSimulator, PreviewsChangeNothingAndABurstCutsTheCell)
{
    // Uses up the request Init made, so that the check for no restart below speaks for the two
    // previews alone.
    RunWater();
    Source(10, 10, 10, 10, 100, 2,
           [](cIKWPropertyHolder* p) { SetPropertyBool(p, cPlumbing::kPreviewProperty, true); });
    EXPECT_EQ(water->GetWaterSourceCount(), 0u);
    Pipe(20, 20, 5, true);
    EXPECT_EQ(water->GetPipeCount(), 0u);
    EXPECT_EQ(water->GetCellFlags(20, 20), 0);
    EXPECT_FALSE(water->IsRestartRequested());
    Pipe(30, 30, 5);
    RunWater();
    // 5 is west (1) plus east (4), the sides given to Pipe, stored in the low bits beside the pipe
    // flag.
    EXPECT_EQ(water->GetCellFlags(30, 30), cPlumbing::kFlagPipe | 5);
    SendWater(kVYRMessagePipeBurst, 30, 30);
    EXPECT_EQ(water->GetCellFlags(30, 30), 0);
    EXPECT_TRUE(water->IsRestartRequested());
    // Far outside the 64 x 64 city, so there is no cell to cut; all that is asked is that the call
    // returns.
    SendWater(kVYRMessagePipeBurst, 900, 900);
}

// ---- Wear

TEST_F(PlumbingSimulator, TheDefaultCurveDistressesSlowlyWithoutMoney)
{
    // Called before a pipe exists, where the fraction is set to 0 instead of growing with the
    // missing money.
    water->UpdatePipeWear(0.0f);
    EXPECT_EQ(water->GetDistressFraction(), 0.0f) << "no pipes: the fraction is reset";
    PipeRow(0, 9, 20);
    water->UpdatePipeWear(0.0f);
    EXPECT_NEAR(water->GetDistressFraction(), 0.02f, 1e-6f);
    EXPECT_EQ(water->GetDistressedPipeCount(), 0u) << "trunc(10 x 0.02)";
    // The fraction carries over from call to call: 0.02 from the month without money less 0.005
    // gives 0.015.
    water->UpdatePipeWear(1.0f);
    EXPECT_NEAR(water->GetDistressFraction(), 0.015f, 1e-6f) << "0.005 less at full funding";
}

// A month without money distresses every pipe; one at 90 % funding mends half of them.
class cPlumbingDistress : public cPlumbingTest
{
protected:
    void Tune(cIKWPropertyHolder* tuning) override
    {
        // Pairs of funding in percent and change, with straight lines between them, so the change
        // is funding / 60 - 1. No funding gives -1 and distresses everything, 75 % gives 0.25 and
        // 90 % gives 0.5.
        SetPropertyFloat32Array(tuning, 0xca7138c4, {0.0f, -1.0f, 120.0f, 1.0f});
    }
    // Counts from the flags on the pipes themselves, to be compared with the count the simulator
    // keeps.
    Uint32 BurstFlags()
    {
        Uint32 burst = 0;
        for (const auto& pipe : pipes)
            burst += static_cast<cIVYRNetworkOccupant&>(*pipe).HasAllFlags(cPlumbing::kPipeBurst);
        return burst;
    }
};

using PlumbingDistress = cPlumbingDistress;

TEST_F(PlumbingDistress, PoorFundingDistressesEveryPipeAndSomeBurst)
{
    PipeRow(0, 9, 20);
    water->UpdatePipeWear(0.0f);
    EXPECT_FLOAT_EQ(water->GetDistressFraction(), 1.0f);
    EXPECT_EQ(water->GetDistressedPipeCount(), 10u);
    // The draw below trunc(2 x 10 x 0.3) = 6 from the simulator's own generator.
    cPXRandom same(11);
    const Uint32 bursts = static_cast<Uint32>(same.RangeBell(0, 6));
    EXPECT_EQ(water->GetBurstPipeCount(), bursts);
    EXPECT_EQ(BurstFlags(), bursts);
    EXPECT_EQ(disasters.riot.started.size(), bursts) << "each burst starts at its pipe";
    // The row lies at z = 20, so a start in another row would not belong to one of its pipes.
    for (const auto& [x, z] : disasters.riot.started)
        EXPECT_EQ(z, 20) << x;
    for (Uint32 kind : disasters.kinds)
        EXPECT_EQ(kind, kVYRDisasterKindPipeBurst);
}

TEST_F(PlumbingDistress, FundingMendsRandomPipesButNoBurstAndBurstsNeedNoManager)
{
    // Bursts are normally reported to the disaster layer. With none there, the pipes must still be
    // flagged and counted.
    city->subsystems[kVYRSubsystemDisasterLayer] = nullptr;
    CacheCitySubsystems();
    PipeRow(0, 9, 20);
    water->UpdatePipeWear(0.0f);
    const Uint32 burst = water->GetBurstPipeCount();
    EXPECT_EQ(BurstFlags(), burst) << "marked without the disaster manager";
    // The curve gives 0.25 at 75 %, so the fraction falls from 1 to 0.75 and trunc(10 x 0.75) = 7
    // pipes stay distressed. Which three are mended is drawn at random, but a burst pipe does not
    // become whole.
    water->UpdatePipeWear(0.75f);
    EXPECT_FLOAT_EQ(water->GetDistressFraction(), 0.75f);
    EXPECT_EQ(water->GetDistressedPipeCount(), 7u);
    EXPECT_GE(water->GetBurstPipeCount(), burst) << "bursts stay";
    EXPECT_EQ(BurstFlags(), water->GetBurstPipeCount());
    // Removing a distressed pipe takes it off the counts; filed again, as a pipe that a drag
    // joins is, it is on them again.
    cVYRPipeOccupant* distressed = nullptr;
    // Which pipes are still distressed depends on the draws, so one is looked up by its flag.
    for (const auto& pipe : pipes)
        if (static_cast<cIVYRNetworkOccupant&>(*pipe).HasAllFlags(cPlumbing::kPipeDistressed))
        {
            distressed = pipe.get();
            break;
        }
    ASSERT_NE(distressed, nullptr);
    // The message takes the pipe out of the simulator's lists, while the fixture still holds it
    // and its distressed flag remains. That flag is what puts it back on the count when it is
    // inserted again: 7, 6, 7.
    SendPipe(kVYRMessageRemoveOccupant, *distressed);
    EXPECT_EQ(water->GetDistressedPipeCount(), 6u);
    EXPECT_EQ(water->GetPipeCount(), 9u);
    SendPipe(kVYRMessageInsertOccupant, *distressed);
    EXPECT_EQ(water->GetDistressedPipeCount(), 7u);
    EXPECT_EQ(water->GetPipeCount(), 10u);
    SendPipe(kVYRMessageInsertOccupant, *distressed);
    EXPECT_EQ(water->GetDistressedPipeCount(), 7u) << "a pipe already filed counts once";
}

TEST_F(PlumbingSimulator, SourcesWearByFundingAndUseAndMarkTheirLots)
{
    struct sCase
    {
        Float32 rate;
        Float32 worn;
        Uint8 condition;
    };
    // The first number is the wear one month adds, the second the wear from which the source
    // counts as worn, the third the lot's condition afterwards. 10 stays under 99 and leaves 0, 60
    // is past 50 and gives 2, and 99 gives 4.
    const sCase cases[] = {{10.0f, 99.0f, 0}, {60.0f, 50.0f, 2}, {99.0f, 99.0f, 4}};
    Sint32 x = 10;
    for (const sCase& c : cases)
    {
        x += 5;
        cVYRBuildingOccupant& pump =
            Source(x, 10, x, 10, 100, 2,
                   [&](cIKWPropertyHolder* p)
                   {
                       SetPropertyFloat32(p, cPlumbing::kWearRateProperty, c.rate);
                       SetPropertyFloat32(p, cPlumbing::kWornWearProperty, c.worn);
                   });
        RunWater();
        EXPECT_EQ(Wear(pump), 0.0f) << "no month yet";
        // Sends the month that the run before it lacked, so the wear goes from 0 to exactly one
        // month's rate.
        Cycle();
        EXPECT_FLOAT_EQ(Wear(pump), c.rate);
        EXPECT_EQ(LotOf(pump).GetCondition(), c.condition) << c.rate;
        cIVYROccupant* worn = nullptr;
        Sint32 percent = 0;
        Float32 funding = 0.0f;
        water->GetWorstSources(nullptr, funding, &worn, percent);
        EXPECT_EQ(worn, static_cast<cIVYROccupant*>(&pump));
        // The wear is shown as a truncated percentage of 99: 10 gives 10, 60 gives 60 and 99 gives
        // 100.
        EXPECT_EQ(percent, static_cast<Sint32>(c.rate / 99.0f * 100.0f));
        // The source is handed out with a reference that the caller owns and has to release.
        if (worn)
            worn->Release();
        // The next case asks for the worst source again, so this one must be gone or it could be
        // the answer.
        Remove(pump);
    }
}

// Replaces the curve from usage to wear factor by a line from 2 at no use to 4 at full use, steep
// enough for the effect of usage to show after one month.
class cPlumbingWearCurves : public cPlumbingTest
{
protected:
    void Tune(cIKWPropertyHolder* tuning) override
    {
        SetPropertyFloat32Array(tuning, 0x0911e2e9, {0.0f, 2.0f, 1.0f, 4.0f});
    }
};

using PlumbingWearCurves = cPlumbingWearCurves;

TEST_F(PlumbingWearCurves, UsageRaisesTheWearAndNoCapacityMeansNoUsage)
{
    cVYRBuildingOccupant& used = Source(10, 10, 10, 10, 100, 2,
                                        [](cIKWPropertyHolder* p)
                                        { SetPropertyFloat32(p, cPlumbing::kWearRateProperty, 1.0f); });
    // A capacity of 0 leaves no quotient of delivered over capacity. The usage reads as 0, so the
    // factor is 2 and not the 3 of the pump in use.
    cVYRBuildingOccupant& empty = Source(30, 30, 30, 30, 0, 2,
                                         [](cIKWPropertyHolder* p)
                                         { SetPropertyFloat32(p, cPlumbing::kWearRateProperty, 1.0f); });
    PipeRow(10, 12, 10);
    WaterUser(11, 11, 50);
    RunWater();
    Cycle();
    EXPECT_EQ(Delivered(used), 50u);
    // 50 delivered of 100 is a usage of 0.5, for which the curve gives 3, times the rate of 1.
    EXPECT_FLOAT_EQ(Wear(used), 3.0f) << "half used: curve 3";
    EXPECT_FLOAT_EQ(Wear(empty), 2.0f) << "capacity 0 reads as no use";
}

// ---- Record

TEST_F(PlumbingSimulator, TheRecordKeepsTheCityItsSourcesAndPipes)
{
    cVYRBuildingOccupant& pump = Source(10, 10, 10, 10, 100);
    PipeRow(10, 14, 10);
    WaterUser(12, 11, 30);
    RunWater();
    cScratchSaveFile file;
    cKWRefPtr<cVYRPlumbingSimulator> loaded = file.RoundTrip(*water);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetState(), 0u) << "a new cycle after a load";
    EXPECT_FALSE(loaded->IsRestartRequested());
    EXPECT_EQ(loaded->GetWaterSourceCount(), 1u);
    EXPECT_EQ(loaded->GetPipeCount(), 5u);
    EXPECT_EQ(loaded->GetWaterProduction(), 100);
    EXPECT_EQ(loaded->GetWaterConsumption(), 30);
    EXPECT_EQ(loaded->GetWaterDemand(), 30);
    EXPECT_EQ(loaded->GetCycleCount(), water->GetCycleCount());
    EXPECT_EQ(loaded->GetCellFlags(12, 11), cPlumbing::kFlagConsumer);
    // The first pipe of a row has just an east side, and the pump's lot shares its cell, so three
    // flags have to come back together.
    EXPECT_EQ(loaded->GetCellFlags(10, 10),
              cPlumbing::kFlagPipe | cPlumbing::kFlagEast | cPlumbing::kFlagSourceLot);
    EXPECT_TRUE(loaded->IsBuildingCellWatered(12, 11));
    EXPECT_NE(loaded->GetDepartment(), nullptr);
    (void)pump;
}

TEST_F(PlumbingSimulator, TheFirstCycleAfterALoadComparesWithTheLoadedGrids)
{
    Source(10, 10, 10, 10, 100);
    PipeRow(10, 14, 10);
    RunWater();
    cScratchSaveFile file;
    cKWRefPtr<cVYRPlumbingSimulator> loaded = file.RoundTrip(*water);
    ASSERT_TRUE(loaded);
    // The saved simulator is shut down before the loaded one takes its place, and from here on
    // TearDown takes care of the loaded one.
    water->Shutdown();
    water = loaded;
    ASSERT_NE(water->GetDepartment(), nullptr);
    // Switched off first, so that finding it active afterwards can be put down to Init.
    water->GetDepartment()->SetActive(false);
    ASSERT_TRUE(water->Init());
    EXPECT_TRUE(water->GetDepartment()->IsActive()) << "the loaded department is in use again";
    SendWater(kVYRMessageConnectionsReady);
    // Drops what the first simulator reported. If the loaded one compared with empty grids, the
    // whole box from (4, 4) to (20, 16) would turn up here as changed.
    terrain.changes.clear();
    RunWater();
    EXPECT_TRUE(water->HasWater(14, 10));
    EXPECT_TRUE(terrain.changes.empty()) << "nothing really changed";
}

// The byte positions of a record without sources or pipes; a reference takes what is left.
struct sPlumbingRecordLayout
{
    // Derives the positions from the bytes because the length of a reference is not fixed here.
    // The steps past the source count hold only for a record without sources, since each source
    // would push the rest back.
    explicit sPlumbingRecordLayout(const std::vector<Uint8>& bytes)
    {
        // The two grid references stand before the size of 64 x 64; a null reference (the
        // current source's) may be shorter than an object's.
        const Uint8 size[8] = {64, 0, 0, 0, 64, 0, 0, 0};
        width = static_cast<size_t>(
            std::search(bytes.begin() + 2, bytes.end(), size, size + 8) - bytes.begin());
        // Two references of equal length lie between the 2 bytes of the version and the size.
        reference = (width - 2) / 2;
        // The record has 4243 bytes outside its references, 4199 of them before the pipe count.
        // Taking those and three full references off the total leaves the length of the null one.
        // A field added to the record changes these numbers.
        const size_t none = bytes.size() - 4243 - 3 * reference;
        sourceCount = width + 8 + 64 * 64 + 16;
        cursor = sourceCount + 8 + 32 + none;
        pipeCount = cursor + 29 + 8;
    }
    static void Put(std::vector<Uint8>& bytes, size_t at, Uint32 value)
    {
        // Lowest byte first: 500 is written as f4 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<Uint8>(value >> (8 * i));
    }
    size_t reference;
    size_t width;
    size_t sourceCount;
    size_t cursor;
    size_t pipeCount;
};

TEST_F(PlumbingSimulator, ADamagedRecordIsRefusedOrMended)
{
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*water);
    const sPlumbingRecordLayout layout(saved);
    ASSERT_EQ(saved[layout.width], 64) << "the layout";
    // Damages a fresh copy of the saved bytes each time, so the cases do not add up, and loads it
    // into a new simulator. The caller can keep that simulator to look at what a refused or mended
    // load left in it.
    const auto load = [&](const std::function<void(std::vector<Uint8>&)>& damage,
                          cKWRefPtr<cVYRPlumbingSimulator>* out = nullptr)
    {
        std::vector<Uint8> bytes = saved;
        damage(bytes);
        cKWRefPtr<cVYRPlumbingSimulator> fresh(new cVYRPlumbingSimulator());
        const bool read = file.LoadRecord(*fresh, &bytes);
        if (out)
            *out = fresh;
        return read;
    };
    EXPECT_TRUE(load([](std::vector<Uint8>&) {}));
    cKWRefPtr<cVYRPlumbingSimulator> old;
    EXPECT_FALSE(load([](std::vector<Uint8>& b) { b[0] = 3; }, &old)) << "version 3";
    EXPECT_EQ(old->GetWaterProduction(), 0);
    EXPECT_EQ(old->GetState(), cPlumbing::kStateIdle) << "nothing read after the version";
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.width + 4, 4096); }));
    // Both counts are far more than the remaining bytes can hold, and the load has to fail on them
    // instead of reading on.
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.sourceCount, 1000); }))
        << "more sources than the record holds";
    EXPECT_FALSE(load([&](std::vector<Uint8>& b) { layout.Put(b, layout.pipeCount, 1u << 30); }))
        << "more pipes than the record holds";
    cKWRefPtr<cVYRPlumbingSimulator> mended;
    ASSERT_TRUE(load(
        [&](std::vector<Uint8>& b)
        {
            // The cursor takes 29 bytes, one byte and seven 32-bit values. It gets a position of
            // 500 in a city of 64, and the smallest and the largest signed number. Unlike a wrong
            // count this does not refuse the record: the area goes back to 0 to 63, the walk
            // counts as finished and the step becomes 1.
            b[layout.cursor] = 1;
            layout.Put(b, layout.cursor + 1, 500);
            layout.Put(b, layout.cursor + 9, 0);
            layout.Put(b, layout.cursor + 13, 0x80000000u);
            layout.Put(b, layout.cursor + 25, 0x7fffffffu);
        },
        &mended));
    const VYRCellArea& cursor = mended->GetCellCursor();
    EXPECT_EQ(cursor.xMin, 0);
    EXPECT_EQ(cursor.xMax, 63);
    EXPECT_EQ(cursor.zMax, 63);
    EXPECT_EQ(cursor.state, VYRCellArea::kFinished) << "its cell was outside";
    EXPECT_EQ(cursor.step, 1);
}

// A record whose flags were made for a city of another size, or which marks pipes where none
// lies, opens with its flags made again from the pipes, the pumps and the buildings and a line
// in the log; nothing is watered until the next cycle floods the pipes. A sound record opens as
// it was saved.
TEST_F(PlumbingSimulator, ARecordThatDoesNotFitTheCityOrItsPipesIsMadeAgainFromThem)
{
    Source(10, 10, 10, 10, 100);
    PipeRow(10, 14, 10);
    WaterUser(12, 11, 30);
    RunWater();
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*water);
    // This record has a source and pipes, so of the layout only the position of the size may be
    // used; those after the source count would be wrong here.
    const sPlumbingRecordLayout layout(saved);
    // The flags follow the two 4-byte sizes, one byte a cell, 64 to a row.
    const size_t flags = layout.width + 8;
    const struct
    {
        const char* what;
        std::function<void(std::vector<Uint8>&)> damage;
        bool rebuilt;
    } cases[] = {
        {"a sound record", [](std::vector<Uint8>&) {}, false},
        {"flags of a city of 32 x 32",
         [&](std::vector<Uint8>& b)
         {
             sPlumbingRecordLayout::Put(b, layout.width, 32);
             sPlumbingRecordLayout::Put(b, layout.width + 4, 32);
             // Cuts the flags from 4096 to 1024 bytes to match the smaller size, so what follows
             // them is still read from the right place and the size is all that disagrees with the
             // city.
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(flags + 32 * 32),
                     b.begin() + static_cast<std::ptrdiff_t>(flags + 64 * 64));
         },
         true},
        {"a pipe flag where no pipe lies",
         [&](std::vector<Uint8>& b) { b[flags + 20 * 64 + 20] = cPlumbing::kFlagPipe | 0x0f; },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Uint8> bytes = saved;
        c.damage(bytes);
        cKWRefPtr<cVYRPlumbingSimulator> loaded(new cVYRPlumbingSimulator());
        ASSERT_TRUE(file.LoadRecord(*loaded, &bytes, true));
        cKeptLog log;
        // The log is in place around Init alone, so the lines it keeps come from there, and it is
        // taken off again because it is local to this pass of the loop.
        KWSetLogService(&log);
        ASSERT_TRUE(loaded->Init());
        KWClearLogService(&log);
        const bool logged = std::any_of(log.texts.begin(), log.texts.end(),
                                        [](const std::string& text) {
                                            return text.find("cVYRPlumbingSimulator::Init") !=
                                                   std::string::npos;
                                        });
        EXPECT_EQ(logged, c.rebuilt);
        // The same flags are expected in all three cases, whether they were read from the record
        // or made again from the city.
        EXPECT_EQ(loaded->GetCellFlags(10, 10),
                  cPlumbing::kFlagPipe | cPlumbing::kFlagEast | cPlumbing::kFlagSourceLot);
        EXPECT_EQ(loaded->GetCellFlags(12, 11), cPlumbing::kFlagConsumer);
        EXPECT_EQ(loaded->GetCellFlags(20, 20), 0);
        EXPECT_EQ(loaded->GetWaterDemand(), 30);
        // Tells the two ways apart: a sound record keeps its water map, while rebuilt flags start
        // dry although the demand of 30 is already known.
        EXPECT_EQ(loaded->IsBuildingCellWatered(12, 11), !c.rebuilt)
            << "watered as saved, or not before the pipes are flooded again";
        loaded->Shutdown();
    }
}

} // namespace
