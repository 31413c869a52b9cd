/*
 * Builds control banks and control blocks byte by byte, loads them into a running engine and
 * compares single words of module state with expected values. A bank's events and globals carry
 * bindings that name a block, event and module by number; a started event sends its argument
 * values through them into holder modules, and the block's connections carry them on to the module
 * under test. The order is attach a bank, load a block, start an event, then update it or tick.
 * The tests share the global engine state and the fixture's log of output calls, which is cleared
 * before the calls that matter.
 */
#include "audio/soundengine/SoundEngineControl.h"
#include "audio/soundengine/SoundEngineTick.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "tests/audio/SoundControlFixture.h"
#include "tests/audio/SoundEngineRunning.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace SoundControl;

namespace
{

// Block writers and bank bindings must use the same number: a binding finds its block by it, and
// one that finds none stays unresolved.
constexpr Uint16 kBlockId = 7;

class SoundEngineControlTest : public SoundEngineRunningTest
{
protected:
    // A failed assertion here keeps the test body from running, but TearDown still runs, so it has
    // to cope with an engine that did not start.
    void SetUp() override
    {
        SoundEngineRunningTest::SetUp();
        ASSERT_EQ(Start(8), kSoundEngineOK);
    }
    // The control bank goes first, because its blocks can still have voices playing from the
    // sample banks that the -1 then unloads.
    void TearDown() override
    {
        SoundEngineDetachControlBank();
        SoundEngineUnloadBank(-1);
        SoundEngineRunningTest::TearDown();
    }
    // The first value is the index of the bank event and the rest are its slot values in order:
    // {0, 50} starts bank event 0 with 50 in slot 0. The result is the new instance's number, or a
    // negative error code.
    Sint32 Begin(std::vector<Sint32> args)
    {
        return SoundEngineStartEvent(args.data(), Sint32(args.size()));
    }
    // Takes the same argument form as Begin, plus the instance number. Slots past the values given
    // keep what their modules already hold.
    Sint32 Update(Sint32 n, std::vector<Sint32> args)
    {
        return SoundEngineUpdateEvent(n, args.data(), Sint32(args.size()));
    }

    // As a member it is destroyed after TearDown, so it still exists while the bank is being
    // detached.
    cSoundControlData mData;
};

// One module under test, its inputs fed by argument holders that the event's slots bind.
struct sModuleCase
{
    const char* name;
    Uint8 type;
    // Also the number of holders: each input gets a holder of its own, and holder j is bound to
    // slot j.
    Uint8 inputs;
    // These bytes start at offset 12 of the module's record. Where a table offset belongs they
    // carry a 0, which BuildModuleCase overwrites.
    std::vector<Uint8> fields;
    std::vector<std::vector<Sint32>> runs; // the argument values of each run
    std::vector<Sint32> expected;          // the watched word after each run
    std::vector<Uint8> table = {};         // a table the record points at
    // Byte offset within the record, not within fields: 20 is the third word of fields, as 12 + 2
    // * 4 = 20.
    size_t tableField = 0;
    // Byte offset of the watched word in the module's instance state. 16 is the value word; the
    // LFO phase case reads 20 instead.
    Uint32 word = 16;
    bool bindModule = false; // the slot writes the module's own value word
    // Takes the place of the comparison with expected, for results whose order is not fixed, such
    // as the shuffle.
    std::function<void(const std::vector<Sint32>&)> check = {};
    Sint32 watchOutput = -1; // watch this output through a pass-through after the module
};

std::vector<Uint8> Join(std::vector<Uint8> a, const std::vector<Uint8>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Block 7, event number 1 (run at once): module 0 the start trigger, 1..k holders, k+1 the
// module; bank event 0 with a slot per holder (or one for the module itself).
void BuildModuleCase(const sModuleCase& c, std::vector<Uint8>& bank, std::vector<Uint8>& block)
{
    // Version 9 runs modules in record order, so the holders are written before the tested module
    // and the pass-through after it. Another order would show values one run late.
    cBlockWriter blockWriter(9, kBlockId);
    // The arguments are the event number, the most instances, the run class and the owning bank
    // event. Class 1 runs the event inside the start or update call, so its words can be read
    // straight afterwards.
    blockWriter.Event(1, 4, 1, 0);
    blockWriter.Module(1000, 2, 0);
    for (Uint8 j = 0; j < c.inputs; ++j)
        blockWriter.Module(101 + j, 1, 0);
    // The returned index is what connections use, while 500 is the identifier that bindings use.
    // With two holders the index is 3.
    const size_t tested = blockWriter.Module(500, c.type, c.inputs, c.fields);
    for (Uint8 j = 0; j < c.inputs; ++j)
        blockWriter.Connect(1 + j, 0, tested, j);
    if (!c.table.empty())
        blockWriter.FieldTo(tested, c.tableField, blockWriter.Blob(c.table));
    // The watched word belongs to a single module, so a further output becomes visible by being
    // copied into the value word of a type 22 module.
    if (c.watchOutput >= 0)
        blockWriter.Connect(tested, Uint8(c.watchOutput), blockWriter.Module(501, 22, 1), 0);
    block = blockWriter.Finish();

    cBankWriter bankWriter;
    std::vector<std::vector<Uint32>> slots;
    // The full integer range keeps the binding from clamping, so the saturation seen in a case is
    // the module's own.
    if (c.bindModule)
        slots.push_back({bankWriter.Argument(INT_MIN, INT_MAX, kBlockId, 1, 500)});
    // A slot per holder, not one slot with several bindings, lets every input have its own value:
    // run {30, 40, 50} puts 30, 40 and 50 on inputs 0, 1 and 2.
    for (Uint8 j = 0; j < c.inputs && !c.bindModule; ++j)
        slots.push_back({bankWriter.Argument(INT_MIN, INT_MAX, kBlockId, 1, 101 + j)});
    bankWriter.Event(slots, {bankWriter.Trigger(kBlockId, 1, 1000)});
    bank = bankWriter.Finish();
}

} // namespace

// In the timed cases a run counts as 10 ms. An envelope segment of 20 to level 100 moves 50 a run,
// and the next one, 20 to level 50, moves back 25, which gives 50, 100, 75. A glide of 100 to 1000
// rises by 100 a run. An LFO period of 1000 moves its phase by 65536 * 10 / 1000 = 655, and a
// period of 80 reaches an eighth of the sine in one run, 707 of 1000.
TEST_F(SoundEngineControlTest, EveryModuleTypeFollowsItsRule)
{
    // The limits drive the saturating cases: -70000 * 70000 is about -4.9 billion, which does not
    // fit 32 bits and has to come out as kMin, not wrapped. The remainder of kMin by -1 has to be
    // 0, although the plain C++ operator is undefined for it.
    const Sint32 kMax = INT_MAX, kMin = INT_MIN;
    // Sixteen runs whose input goes 1, 0 eight times, so that every 1 is a fresh rise and the
    // shuffle draws eight values.
    std::vector<std::vector<Sint32>> shuffleRuns;
    for (int i = 0; i < 8; ++i)
        shuffleRuns.push_back({1}), shuffleRuns.push_back({0});
    // Each row gives the members of sModuleCase in order, and state carries over between the runs
    // of a row. The first counter steps when its input turns to 1, so 1, 0, 1, 0 gives 1, 1, 2, 2,
    // and from 3 it wraps to 0; its second input sets the value, with -1 for none. The scaled
    // product divides by the scale after each further factor: 50 * 200 / 100 = 100, then 100 * 300
    // / 100 = 300. The 16-bit range map picks entry 50 * 5 / 100 = 2 for 50, which is 30.
    const sModuleCase cases[] = {
        {"trigger is 1 for one run", 2, 0, {}, {{1}, {}, {}}, {1, 0, 0}, {}, 0, 16, true},
        {"range trigger fires, holds, re-arms",
         5,
         1,
         Words({10, 20, 0, 5}),
         {{15}, {15}, {15}, {3}, {15}},
         {1, 1, 0, 0, 1}},
        {"envelope segments and hold",
         6,
         1,
         Join(Join(Words({0}), Halves({2, 0})), Words({0})),
         {{1}, {2}, {1}, {1}, {0}},
         {50, 50, 100, 75, 0},
         Words({20, 100, 20, 50}),
         12},
        {"envelope jumps to its release point",
         6,
         1,
         Join(Join(Words({0}), Halves({3, 3})), Words({0})),
         {{1}, {3}, {3}},
         {50, 25, 0},
         Words({20, 100, 20, 50, 20, 0}),
         12},
        {"counter 0..3 up wraps",
         7,
         2,
         Words({0, 3, 1}),
         {{0, -1}, {1, -1}, {0, -1}, {1, -1}, {0, -1}, {1, -1}, {0, -1}, {1, -1}, {0, 2}},
         {0, 1, 1, 2, 2, 3, 3, 0, 2}},
        {"counter down wraps to its maximum",
         7,
         2,
         Words({0, 3, 0}),
         {{1, -1}, {0, -1}, {1, -1}},
         {2, 2, 1}},
        {"random choice of one value", 8, 1, Words({7, 7, 0, 1}), {{1}}, {7}},
        {"random choice by weights",
         8,
         1,
         Words({5, 6, 0, 0}),
         {{1}, {0}, {1}},
         {6, 6, 6},
         {0, 100},
         20},
        {"shuffle over 1..4 without a repeat",
         8,
         1,
         Words({1, 4, 0, 2}),
         shuffleRuns,
         {},
         {},
         0,
         16,
         false,
         [](const std::vector<Sint32>& out)
         {
             // The draws sit at the even runs: round 0 reads runs 0, 2, 4 and 6, round 1 runs 8,
             // 10, 12 and 14.
             for (size_t round = 0; round < 2; ++round)
             {
                 std::set<Sint32> seen;
                 for (size_t i = 0; i < 4; ++i)
                     seen.insert(out[round * 8 + i * 2]);
                 // A repeat inside a round would leave fewer than four values in the set. The
                 // order within a round is free, and so is a repeat across the two rounds.
                 EXPECT_EQ(seen, (std::set<Sint32>{1, 2, 3, 4})) << "round " << round;
             }
         }},
        {"selector",
         9,
         3,
         {},
         {{2, 10, 20}, {0, 10, 20}, {5, 10, 20}, {1, 10, 20}},
         {20, 0, 0, 10}},
        {"demultiplexer",
         10,
         2,
         Words({3}),
         {{2, 55}, {1, 55}, {2, -4}, {0, 9}},
         {55, 0, -4, 0},
         {},
         0,
         16,
         false,
         {},
         1},
        {"bounded sum",
         11,
         3,
         Words({3, 100}),
         {{30, 40, 50}, {1, 2, 3}, {kMax, kMax, -5}},
         {100, 6, 100}},
        {"sum saturates",
         11,
         3,
         Words({3, kMax}),
         {{kMax, kMax, 0}, {kMin, kMin, 0}},
         {kMax, kMin}},
        {"floored difference", 12, 2, Words({-5}), {{3, 10}, {10, 3}}, {-5, 7}},
        {"difference saturates", 12, 2, Words({kMin}), {{kMin, 1}, {kMax, -1}}, {kMin, kMax}},
        {"scaled product", 13, 3, Words({100, 3}), {{50, 200, 300}}, {300}},
        {"scaled product by 0", 13, 3, Words({0, 3}), {{50, 200, 300}}, {0}},
        {"scaled product saturates", 13, 3, Words({1, 3}), {{kMax, kMax, 1}}, {kMax}},
        {"bounded product",
         14,
         2,
         Words({1000}),
         {{40, 50}, {3, 4}, {-70000, 70000}},
         {1000, 12, kMin}},
        {"quotient", 15, 2, {}, {{7, 2}, {7, 0}, {7, -1}}, {3, 0, 0}},
        {"remainder", 16, 2, {}, {{7, 3}, {kMin, -1}, {5, 0}, {-7, 3}}, {1, 0, 0, -1}},
        {"range map through 16-bit values",
         17,
         1,
         Join(Join(Words({0}), Halves({5, 0})), Words({100})),
         {{50}, {1000}, {-5}, {100}},
         {30, 50, 10, 50},
         Halves({10, 20, 30, 40, 50}),
         12},
        {"range map over an empty range",
         17,
         1,
         Join(Join(Words({0}), Halves({3, 5})), Words({5})),
         {{7}, {-7}},
         {10, 10},
         Halves({10, 20, 30}),
         12},
        {"delayed pulse", 18, 2, Words({1000}), {{1, 20}, {1, 20}, {1, 20}, {1, 20}}, {0, 0, 1, 0}},
        {"delay line", 19, 2, Words({100}), {{5, 20}, {6, 20}, {7, 20}, {8, 20}}, {0, 0, 5, 6}},
        {"LFO phase steps 655 per run",
         21,
         2,
         Halves({0, 0}),
         {{1000, 100}, {}, {}},
         {655, 1310, 1965},
         {},
         0,
         20},
        {"LFO sine from the quarter-wave table",
         21,
         2,
         Halves({0, 0}),
         {{80, 1000}, {}, {}, {}},
         {707, 999, 707, 0}},
        {"LFO sine's far end", 21, 2, Halves({0, 0}), {{40, 1000}, {}, {}, {}}, {999, 0, -1000, 0}},
        {"LFO unipolar square", 21, 2, Halves({1, 1}), {{40, 100}, {}, {}, {}}, {0, 100, 100, 0}},
        {"LFO saw", 21, 2, Halves({2, 0}), {{40, 100}, {}, {}, {}}, {-50, 0, 50, -100}},
        {"LFO triangle", 21, 2, Halves({3, 0}), {{40, 100}, {}, {}, {}}, {0, 100, 0, -100}},
        {"pass-through", 22, 1, {}, {{5}, {-3}}, {5, -3}},
        {"maximum at least 0", 23, 3, Words({3}), {{-5, -7, -1}, {3, 9, 2}}, {0, 9}},
        {"minimum", 24, 3, Words({3}), {{5, 7, 1}, {-2, 7, 1}}, {1, -2}},
        {"edge sampler",
         25,
         2,
         Words({2, 0}),
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1}},
         {0, 100, 200, 200, 100},
         Words({100, 200}),
         16},
        {"range map through 2-byte values",
         30,
         1,
         Words({0, 4, 0, 99, 2}),
         {{50}, {99}, {-10}},
         {-3, -4, -1},
         Halves({-1, -2, -3, -4}),
         12},
        {"range map through bytes",
         30,
         1,
         Words({0, 4, 0, 99, 1}),
         {{0}, {80}},
         {-128, 3},
         {0x80, 1, 2, 3},
         12},
        {"range map through words",
         30,
         1,
         Words({0, 2, 0, 1, 4}),
         {{1}},
         {-7},
         Words({100000, -7}),
         12},
        {"glide to 1000 in 10 runs",
         31,
         3,
         {},
         {{100, 4096, 1000}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
         {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1000, 1000}},
        {"glide of no time", 31, 3, {}, {{0, 4096, 55}}, {55}},
        {"any-positive pulse", 32, 2, {}, {{0, 0}, {0, 5}, {}, {}}, {0, 1, 0, 1}},
    };
    for (const sModuleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Uint8> bank, block;
        BuildModuleCase(c, bank, block);
        ASSERT_EQ(mData.Attach(bank), kSoundEngineOK);
        const Sint32 slot = mData.Load(block);
        // The detach at the end of the loop frees the slot, so every case must land in slot 0
        // again.
        ASSERT_EQ(slot, 0);
        // Module 0 is the trigger and the holders follow, so the tested module is at inputs + 1.
        // With a watched output the pass-through right behind it is read: the demultiplexer has 2
        // inputs, so index 4.
        const Sint32 tested = c.inputs + 1 + (c.watchOutput >= 0 ? 1 : 0);
        std::vector<Sint32> seen;
        // Below 0 means not started yet. The first run starts the instance and the later ones
        // update it, so the module's state lasts through the whole row.
        Sint32 n = -1;
        for (const std::vector<Sint32>& run : c.runs)
        {
            // The leading 0 is the bank event. An empty run sends just that, and the holders keep
            // their last values, which is how the LFO rows go on with the inputs of their first
            // run.
            std::vector<Sint32> args = {0};
            args.insert(args.end(), run.begin(), run.end());
            if (n < 0)
            {
                n = SoundEngineStartEvent(args.data(), Sint32(args.size()));
                ASSERT_GE(n, 0);
            }
            else
            {
                // An update with no values still runs the event, which is what is wanted here.
                Update(n, args);
            }
            seen.push_back(SoundControlWord(slot, 0, n, tested, c.word));
        }
        if (c.check)
            c.check(seen);
        else
            EXPECT_EQ(seen, c.expected);
        // Detaching also unloads the block, so the next case begins without instances of this one.
        ASSERT_EQ(SoundEngineDetachControlBank(), kSoundEngineOK);
    }
}

namespace
{

// Block 7: event number 1 (bank event 0's own) with holders 101 and 105 for the argument and 102
// for the global, and event number 2 owned by bank event 1 with holder 201.
struct sEventGraph
{
    std::vector<Uint8> bank, block;
};

// The tests read modules by position, not identifier: in the first event 101 is 1, 102 is 2 and
// 105 is 3; in the second 201 is 1.
sEventGraph BuildEventGraph(Sint16 maxInstances = 4)
{
    sEventGraph graph;
    cBlockWriter block(9, kBlockId);
    block.Event(1, maxInstances, 1, 0);
    block.Module(1000, 2, 0);
    block.Module(101, 1, 0);
    block.Module(102, 1, 0);
    block.Module(105, 1, 0);
    block.Event(2, 4, 1, 1);
    block.Module(2000, 2, 0);
    block.Module(201, 1, 0);
    graph.block = block.Finish();

    cBankWriter bank;
    // Bindings are numbered in the order they are made: wide 0, narrow 1, global 2, other 3. The
    // unloading test asks for 0 and 3 by these numbers.
    const Uint32 wide = bank.Argument(0, 127, kBlockId, 1, 101);
    const Uint32 narrow = bank.Argument(0, 100, kBlockId, 1, 105);
    const Uint32 global = bank.Argument(0, 127, kBlockId, 1, 102);
    const Uint32 other = bank.Argument(-1000, 1000, kBlockId, 2, 201);
    // A single slot holds all three bindings, so one argument value passes through them in this
    // order, each getting what the one before it clamped.
    bank.Event({{wide, narrow, other}}, {bank.Trigger(kBlockId, 1, 1000)});
    // This bank event has a trigger but no slots, so starting it makes instances of the second
    // block event without giving holder 201 a value.
    bank.Event({}, {bank.Trigger(kBlockId, 2, 2000)});
    bank.Global({global});
    graph.bank = bank.Finish();
    return graph;
}

} // namespace

TEST_F(SoundEngineControlTest, StartsNumberInstancesInTurnEachWithItsOwnState)
{
    const sEventGraph graph = BuildEventGraph();
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    ASSERT_EQ(mData.Load(graph.block), 0);
    const Sint32 n = Begin({0, 50});
    ASSERT_GE(n, 0);
    // Instance numbers are consecutive, and both instances belong to the same block event, so the
    // count rises to 2.
    EXPECT_EQ(Begin({0, 60}), n + 1);
    EXPECT_EQ(SoundEngineControlInstanceCount(0, 0), 2);
    EXPECT_EQ(SoundControlWord(0, 0, n, 1), 50);
    EXPECT_EQ(SoundControlWord(0, 0, n + 1, 1), 60);
    EXPECT_EQ(Update(n, {0, 70}), kSoundEngineOK);
    EXPECT_EQ(SoundControlWord(0, 0, n, 1), 70);
    // The other instance keeps 60, because an update of an event's own instance goes by instance
    // number.
    EXPECT_EQ(SoundControlWord(0, 0, n + 1, 1), 60);

    // 300 through [0, 127] is 127, and the next binding of the slot gets that, through [0, 100].
    const Sint32 clamped = Begin({0, 300});
    EXPECT_EQ(SoundControlWord(0, 0, clamped, 1), 127);
    EXPECT_EQ(SoundControlWord(0, 0, clamped, 3), 100);

    // Slots past the values given are not bound.
    const Sint32 bare = Begin({0});
    // This is the fourth instance, and the default maximum is 4, so the next start must be
    // refused.
    EXPECT_EQ(SoundControlWord(0, 0, bare, 1), 0);
    // The fifth start finds the event full; nothing else received the value.
    EXPECT_EQ(Begin({0, 5}), kSoundEngineNoFreeEntry);
    EXPECT_EQ(SoundEngineStopEvent(n, std::vector<Sint32>{0}.data(), 1), kSoundEngineOK);
}

TEST_F(SoundEngineControlTest, AnEventOwnedByAnotherIsReachedInAllItsInstances)
{
    const sEventGraph graph = BuildEventGraph();
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    ASSERT_EQ(mData.Load(graph.block), 0);
    // Bank event 0 is not started in this test, so its own block event has no instances. Of its
    // three bindings only the one to holder 201 can deliver.
    const Sint32 a = Begin({1});
    const Sint32 b = Begin({1});
    ASSERT_EQ(SoundEngineControlInstanceCount(0, 1), 2);
    // Bank event 0's value reaches block event 2 whatever the instance number.
    EXPECT_EQ(Update(12345, {0, 42}), kSoundEngineOK);
    EXPECT_EQ(SoundControlWord(0, 1, a, 1), 42);
    EXPECT_EQ(SoundControlWord(0, 1, b, 1), 42);
    // Nothing bound and nothing fired: the update reached nothing.
    EXPECT_EQ(Update(12345, {1}), kSoundEngineBadArgument);
}

TEST_F(SoundEngineControlTest, GlobalsAreStoredClampedAndReachLaterInstances)
{
    const sEventGraph graph = BuildEventGraph();
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    ASSERT_EQ(mData.Load(graph.block), 0);
    // Set before an instance exists, so the value has to be stored and handed over when the event
    // starts.
    EXPECT_EQ(SoundEngineSetGlobalParam(0, 90), kSoundEngineOK);
    const Sint32 n = Begin({0, 1});
    EXPECT_EQ(SoundControlWord(0, 0, n, 2), 90);
    EXPECT_EQ(SoundEngineSetGlobalParam(0, 500), kSoundEngineOK);
    EXPECT_EQ(SoundEngineControlGlobal(0), 127);
    // The instance already running gets the new value as well, clamped by the binding: 500 through
    // [0, 127] is 127.
    EXPECT_EQ(SoundControlWord(0, 0, n, 2), 127);

    // The calls run while the table is being filled, from top to bottom. The bank has two events
    // and one global, so event 2 and global 1 are the first indices past their ends.
    const struct
    {
        const char* what;
        Sint32 result;
    } refused[] = {
        {"negative global", SoundEngineSetGlobalParam(-1, 1)},
        {"global past the table", SoundEngineSetGlobalParam(1, 1)},
        {"event past the bank's", Begin({2})},
        {"no event index", SoundEngineStartEvent(nullptr, 0)},
        {"update of an event past the bank's", Update(n, {9})},
        {"slot below 0", SoundEngineUnloadControlBlock(-1)},
        {"slot past 15", SoundEngineUnloadControlBlock(16)},
    };
    for (const auto& r : refused)
        EXPECT_EQ(r.result, kSoundEngineBadArgument) << r.what;
}

TEST_F(SoundEngineControlTest, SixteenBlocksLoadIntoTheFirstFreeSlots)
{
    const sEventGraph graph = BuildEventGraph();
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    // The blocks all carry the same identifier, which does not stop them from loading side by
    // side.
    for (Sint32 s = 0; s < kSndControlBlockSlots; ++s)
        ASSERT_EQ(mData.Load(graph.block), s);
    EXPECT_EQ(mData.Load(graph.block), kSoundEngineNoFreeEntry);
    // Slot 3 is now the only free one, so the next load shows that a gap is reused.
    EXPECT_EQ(SoundEngineUnloadControlBlock(3), kSoundEngineOK);
    EXPECT_EQ(mData.Load(graph.block), 3);
    // The detach, also as the shutdown hook, unloads them all; a second one has nothing to do.
    EXPECT_EQ(SoundEngineDetachControlBank(), kSoundEngineOK);
    EXPECT_EQ(SoundEngineDetachControlBank(), kSoundEngineOK);
}

TEST_F(SoundEngineControlTest, UnloadingUnresolvesTheBindingsAndDestroysTheInstances)
{
    const sEventGraph graph = BuildEventGraph();
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    ASSERT_EQ(mData.Load(graph.block), 0);
    // Gives the block, event and module that a binding or trigger has been resolved to. The last
    // two are positions counted from 0, not the numbers the bank names them by.
    const auto resolved = [](bool trigger, Sint32 index)
    {
        Uint16 block = 0, event = 0, module = 0;
        EXPECT_TRUE(SoundEngineControlResolution(trigger, index, &block, &event, &module));
        return std::vector<Uint16>{block, event, module};
    };
    const std::vector<Uint8> bank = mData.Bank();
    // Module 101 is the first event's second; event number 2 is the block's second.
    EXPECT_EQ(resolved(false, 0), (std::vector<Uint16>{kBlockId, 0, 1}));
    EXPECT_EQ(resolved(false, 3), (std::vector<Uint16>{kBlockId, 1, 1}));
    EXPECT_EQ(resolved(true, 1), (std::vector<Uint16>{kBlockId, 1, 0}));
    EXPECT_EQ(mData.Bank(), bank) << "the bank is only read";
    ASSERT_GE(Begin({0, 1}), 0);
    ASSERT_EQ(SoundEngineUnloadControlBlock(0), kSoundEngineOK);
    EXPECT_EQ(SoundEngineControlInstanceCount(0, 0), 0);
    EXPECT_EQ(resolved(false, 0)[0], kSndUnresolved);
    EXPECT_EQ(resolved(true, 0)[0], kSndUnresolved);
    // With the trigger unresolved the start reaches nothing, and that is reported as a bad
    // argument.
    EXPECT_EQ(Begin({0, 1}), kSoundEngineBadArgument);
    // Loaded again, the same identifier resolves again.
    ASSERT_EQ(mData.Load(graph.block), 0);
    EXPECT_GE(Begin({0, 1}), 0);
}

// The same graph in each block version: below 8 the modules run in an order that feeds each one
// first, from 8 in record order, so a sum placed before its holder sees the value one run late.
TEST_F(SoundEngineControlTest, BlocksOfEveryVersionLoadLinkAndRun)
{
    const struct
    {
        Uint8 version;
        // With 5 in the holder and 7 in the constant, the sum is 12 when both are fed first. In
        // record order the first run sees 7: the constant's value is already there, the holder's
        // is not.
        Sint32 firstRun;
    } cases[] = {{4, 12}, {6, 12}, {8, 7}, {9, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.version));
        cBlockWriter block(c.version, kBlockId);
        block.Event(1, 2, 1, 0);
        block.Module(1000, 2, 0);
        // The sum is deliberately ahead of its two inputs in the record order; behind them it
        // would give 12 at once in every version, and the schedules could not be told apart.
        const size_t sum = block.Module(300, 11, 2, Words({2, INT_MAX}));
        const size_t holder = block.Module(101, 1, 0);
        const size_t constant = block.Module(20, 20, 0, Words({7}));
        block.Connect(holder, 0, sum, 0);
        block.Connect(constant, 0, sum, 1);
        block.RecordTable(2);
        std::vector<Uint8> bytes = block.Finish();
        if (c.version >= 5)
            Put32(bytes, 52, 60);

        cBankWriter bank;
        bank.Event({{bank.Argument(0, 100, kBlockId, 1, 101)}}, {bank.Trigger(kBlockId, 1, 1000)});
        ASSERT_EQ(mData.Attach(bank.Finish()), kSoundEngineOK);
        ASSERT_EQ(mData.Load(bytes), 0);
        EXPECT_EQ(mData.LastBlock(), bytes) << "the block is only read";
        const Sint32 n = Begin({0, 5});
        EXPECT_EQ(SoundControlWord(0, 0, n, Sint32(sum)), c.firstRun);
        // No value is sent, so the holder still has 5. By the second run it has reached the sum in
        // either order.
        Update(n, {0});
        EXPECT_EQ(SoundControlWord(0, 0, n, Sint32(sum)), 12);
        ASSERT_EQ(SoundEngineDetachControlBank(), kSoundEngineOK);
    }
}

// Below version 8 a pass-through counts as fed, so a loop through it is scheduled and carries the
// previous run's value.
TEST_F(SoundEngineControlTest, AFeedbackPointClosesALoopBelowVersionEight)
{
    cBlockWriter block(6, kBlockId);
    block.Event(1, 2, 1, 0);
    block.Module(1000, 2, 0);
    const size_t sum = block.Module(300, 11, 2, Words({2, INT_MAX}));
    const size_t pass = block.Module(301, 22, 1);
    const size_t holder = block.Module(101, 1, 0);
    block.Connect(holder, 0, sum, 0);
    block.Connect(pass, 0, sum, 1);
    // This connection closes the loop: the sum feeds the pass-through, which feeds the sum's
    // second input.
    block.Connect(sum, 0, pass, 0);
    cBankWriter bank;
    bank.Event({{bank.Argument(0, 100, kBlockId, 1, 101)}}, {bank.Trigger(kBlockId, 1, 1000)});
    ASSERT_EQ(mData.Attach(bank.Finish()), kSoundEngineOK);
    ASSERT_EQ(mData.Load(block.Finish()), 0);
    const Sint32 n = Begin({0, 5});
    std::vector<Sint32> seen = {SoundControlWord(0, 0, n, Sint32(sum))};
    for (int i = 0; i < 2; ++i)
    {
        Update(n, {0});
        seen.push_back(SoundControlWord(0, 0, n, Sint32(sum)));
    }
    // Each run adds the holder's 5 to the sum of the run before: 5 + 0, 5 + 5, 5 + 10.
    EXPECT_EQ(seen, (std::vector<Sint32>{5, 10, 15}));
}

TEST_F(SoundEngineControlTest, TheKillModuleEndsItsInstance)
{
    // One version from either side of 8, so the module is tested under both ways of ordering the
    // run.
    for (const Uint8 version : {Uint8(6), Uint8(9)})
    {
        SCOPED_TRACE(int(version));
        cBlockWriter block(version, kBlockId);
        block.Event(1, 2, 0, 0); // run by the tick
        block.Module(1000, 2, 0);
        const size_t holder = block.Module(101, 1, 0);
        const size_t kill = block.Module(28, 28, 1);
        block.Connect(holder, 0, kill, 0);
        cBankWriter bank;
        bank.Event({{bank.Argument(0, 1, kBlockId, 1, 101)}}, {bank.Trigger(kBlockId, 1, 1000)});
        ASSERT_EQ(mData.Attach(bank.Finish()), kSoundEngineOK);
        ASSERT_EQ(mData.Load(block.Finish()), 0);
        // The holder starts at 0, so the first tick runs the kill module without ending the
        // instance.
        const Sint32 n = Begin({0, 0});
        SoundEngineTick();
        EXPECT_EQ(SoundEngineControlInstanceCount(0, 0), 1);
        EXPECT_EQ(SoundControlWord(0, 0, n, Sint32(kill), 20), n) << "the instance's own number";
        // The 1 is stored in the holder here, but the module acts on it when the next tick runs
        // the event.
        Update(n, {0, 1});
        EXPECT_EQ(SoundEngineControlInstanceCount(0, 0), 1) << "class 0 waits for the tick";
        SoundEngineTick();
        EXPECT_EQ(SoundEngineControlInstanceCount(0, 0), 0);
        ASSERT_EQ(SoundEngineDetachControlBank(), kSoundEngineOK);
    }
}

// An event-out module that starts its own event: the nesting stops at a small depth and the
// instances stop at the event's maximum.
TEST_F(SoundEngineControlTest, AnEventThatStartsItselfEnds)
{
    cBlockWriter block(9, kBlockId);
    // Class 1 runs a new instance inside its start, so each start runs the event-out module, which
    // starts the event again before the outer call returns.
    block.Event(1, 40, 1, 0);
    block.Module(1000, 2, 0);
    const size_t holder = block.Module(101, 1, 0);
    const size_t out = block.Module(29, 29, 1, Words({1, 0}));
    block.Connect(holder, 0, out, 0);
    cBankWriter bank;
    bank.Event({{bank.Argument(INT_MIN, INT_MAX, kBlockId, 1, 101)}},
               {bank.Trigger(kBlockId, 1, 1000)});
    ASSERT_EQ(mData.Attach(bank.Finish()), kSoundEngineOK);
    ASSERT_EQ(mData.Load(block.Finish()), 0);
    // The outermost start still succeeds, even though a start nested within it is turned away.
    EXPECT_GE(Begin({0, 7}), 0);
    const Sint32 count = SoundEngineControlInstanceCount(0, 0);
    // More than one instance proves that the module did start the event. The depth at which the
    // nesting stops is left open.
    EXPECT_GT(count, 1);
    EXPECT_LE(count, 40);
}

namespace
{

// A player fed by constants (rate and speed 4096, low-pass off, full send) and by holders for its
// mode (301), volume (302) and mix gain (303); its remaining time is watched through a
// pass-through when asked. Run class as given.
struct sPlayerGraph
{
    std::vector<Uint8> bank, block;
    size_t player = 0;
};

// The default of 2205 samples at 22050 Hz lasts 100 ms, which the remaining time test relies on.
sPlayerGraph BuildPlayerGraph(Uint16 sound, bool watchRemaining, Uint16 runClass = 1,
                              const std::vector<Sint16>& samples = std::vector<Sint16>(2205, 8000))
{
    sPlayerGraph graph;
    cBlockWriter block(9, kBlockId);
    block.Event(1, 4, runClass, 0);
    block.Module(1000, 2, 0);
    const size_t mode = block.Module(301, 1, 0);
    const size_t volume = block.Module(302, 1, 0);
    const size_t mix = block.Module(303, 1, 0);
    const size_t unity = block.Module(20, 20, 0, Words({4096}));
    const size_t open = block.Module(21, 20, 0, Words({65535}));
    const size_t send = block.Module(22, 20, 0, Words({32767}));
    // It is the eighth module written, so its index is 7, and the pass-through for the remaining
    // time, when there is one, is 8.
    graph.player = block.Module(400, 4, 11);
    block.Sounds(graph.player, {sound});
    block.Connect(unity, 0, graph.player, 0);
    block.Connect(unity, 0, graph.player, 1);
    block.Connect(volume, 0, graph.player, 2);
    block.Connect(send, 0, graph.player, 5);
    block.Connect(mode, 0, graph.player, 7);
    block.Connect(open, 0, graph.player, 8);
    block.Connect(mix, 0, graph.player, 10);
    // The connection is what makes the player read its remaining time; without one the word keeps
    // its starting value.
    if (watchRemaining)
        block.Connect(graph.player, 1, block.Module(401, 22, 1), 0);
    block.SampleBank(0, SoundControlToneBank(samples, 22050));
    graph.block = block.Finish();

    cBankWriter bank;
    // Three slots, so the values after the event index are mode, volume and mix gain: {0, 1,
    // 32767, 16384} is mode 1 at full volume and half mix gain.
    bank.Event({{bank.Argument(0, 2, kBlockId, 1, 301)},
                {bank.Argument(0, 32767, kBlockId, 1, 302)},
                {bank.Argument(0, 32767, kBlockId, 1, 303)}},
               {bank.Trigger(kBlockId, 1, 1000)});
    graph.bank = bank.Finish();
    return graph;
}

} // namespace

TEST_F(SoundEngineControlTest, OnlySampleIdentifiersPlay)
{
    const struct
    {
        Uint16 sound;
        bool plays;
    } cases[] = {{0x4000, true}, {0x3FFF, false}, {0x8000, false}, {0xC000, false}};
    // The four identifiers differ in their top two bits: 0x3FFF has 00, 0x4000 has 01, 0x8000 has
    // 10 and 0xC000 has 11. Only 01 may start a voice.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sound);
        const sPlayerGraph graph = BuildPlayerGraph(c.sound, false);
        ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
        ASSERT_EQ(mData.Load(graph.block), 0);
        // The log has to be empty before the start, or a 'P' from the case before would pass for
        // this one's.
        mOutput.calls.clear();
        const Sint32 n = Begin({0, 1, 32767, 32767});
        const Sint32 p = Sint32(graph.player);
        EXPECT_EQ(SoundControlWord(0, 0, n, p), c.plays ? 1 : 0);
        EXPECT_EQ(mOutput.calls.find('P') != std::string::npos, c.plays) << mOutput.calls;
        ASSERT_EQ(SoundEngineDetachControlBank(), kSoundEngineOK);
    }
}

TEST_F(SoundEngineControlTest, APlayerStartsSteersAndLosesItsVoice)
{
    const sPlayerGraph graph = BuildPlayerGraph(0x4000, false);
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    ASSERT_EQ(mData.Load(graph.block), 0);
    const Sint32 p = Sint32(graph.player);
    const Sint32 n = Begin({0, 1, 32767, 16384});
    ASSERT_EQ(SoundControlWord(0, 0, n, p), 1);
    EXPECT_EQ(SoundControlWord(0, 0, n, p, 20), 0x7FFFFFFF) << "not connected: never read";
    // The word at 28 holds the handle of the player's voice, or -1 when it has none.
    const Sint32 handle = SoundControlWord(0, 0, n, p, 28);
    ASSERT_TRUE(SoundEngineIsHandleCurrent(handle));
    // The low byte of a handle is the index of its voice. The reference is to the voice's entry,
    // so later checks see its changes.
    const SndVoice& voice = gSoundEngine.voices[handle & 0xFF];
    // The 15-bit inputs reach the voice as 7-bit values: 16384 >> 8 is 64, and the full send of
    // 32767 gives 127.
    EXPECT_EQ(voice.mixGain, 64) << "the mix gain of a version 9 block";
    EXPECT_EQ(voice.send, 127);

    // A changed volume goes to the voice at once, as its fade level.
    mOutput.calls.clear();
    Update(n, {0, 1, 16384});
    // The volume keeps 8 further bits in the fade level, and a step of 0 means it jumps there with
    // no fade under way.
    EXPECT_EQ(voice.fadeLevel, 16384 << 8);
    EXPECT_EQ(voice.fadeStep, 0);
    EXPECT_NE(mOutput.calls.find("V" + std::to_string(handle & 0xFF) + "="), std::string::npos)
        << mOutput.calls;
    // An unchanged input is not applied again.
    mOutput.calls.clear();
    Update(n, {0, 1, 16384});
    EXPECT_EQ(mOutput.calls, "");

    // The voice ends on its own: the next run reports it while the mode stays 1.
    SoundEngineStopVoice(handle);
    Update(n, {0, 1});
    EXPECT_EQ(SoundControlWord(0, 0, n, p), 0);

    // Mode 0 after 1 stops; a new 1 starts again.
    Update(n, {0, 0});
    EXPECT_EQ(SoundControlWord(0, 0, n, p, 28), -1);
    // The mode had to pass through 0: while it stayed at 1, the player reported the ended voice
    // without starting another.
    Update(n, {0, 1});
    EXPECT_EQ(SoundControlWord(0, 0, n, p), 1);
}

TEST_F(SoundEngineControlTest, AConnectedRemainingTimeIsReadAndUnloadingStopsTheVoice)
{
    const sPlayerGraph graph = BuildPlayerGraph(0x4000, true);
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    ASSERT_EQ(mData.Load(graph.block), 0);
    const Sint32 p = Sint32(graph.player);
    const Sint32 n = Begin({0, 1, 32767, 32767});
    const Sint32 handle = SoundControlWord(0, 0, n, p, 28);
    ASSERT_TRUE(SoundEngineIsHandleCurrent(handle));
    // 2205 samples at 22050 Hz at unit rate: 10 ticks of 10 ms.
    EXPECT_EQ(SoundControlWord(0, 0, n, p, 20), 100);
    EXPECT_EQ(SoundControlWord(0, 0, n, p + 1), 100) << "and passed on";

    mOutput.calls.clear();
    ASSERT_EQ(SoundEngineUnloadControlBlock(0), kSoundEngineOK);
    // The block's sample data goes away with it, so a voice still playing from it has to be
    // stopped and its handle made stale.
    EXPECT_FALSE(SoundEngineIsHandleCurrent(handle));
    EXPECT_NE(mOutput.calls.find("S" + std::to_string(handle)), std::string::npos) << mOutput.calls;
    for (Sint32 s = 0; s < gSoundEngine.bankSlotCount; ++s)
        EXPECT_EQ(gSoundEngine.bankSlots[s].bank, nullptr) << "sample bank " << s;
}

namespace
{

// The engine keeps pointers into this buffer while the block is loaded, so it lives outside the
// test and is still there when TearDown detaches the bank.
std::vector<Uint8> gSndPlacedBlock;

void* SndPlaceElsewhere(void*, Uint32, Uint32 total)
{
    // The filler is not zero, so a part that was left uncopied would differ from the original and
    // not look like empty fields. Another call may move the buffer, which would invalidate the
    // address returned before.
    gSndPlacedBlock.assign(total, 0xAB);
    return gSndPlacedBlock.data();
}

} // namespace

// A place function that keeps the block elsewhere: the control part is copied, the banks follow
// it in order, and the graph plays from there.
TEST_F(SoundEngineControlTest, APlacedBlockTakesItsBanksAlong)
{
    sPlayerGraph graph = BuildPlayerGraph(0x4000, false);
    // Two banks, the second longer than the first.
    {
        // This block replaces the one built above, but the bank is kept. Its bindings to modules
        // 302 and 303 find nothing here, and the block loads all the same.
        cBlockWriter block(9, kBlockId);
        block.Event(1, 4, 1, 0);
        block.Module(1000, 2, 0);
        const size_t mode = block.Module(301, 1, 0);
        const size_t player = block.Module(400, 4, 11);
        block.Sounds(player, {0x4000});
        block.Connect(mode, 0, player, 7);
        block.SampleBank(0, SoundControlToneBank(std::vector<Sint16>(100, 1000), 22050));
        block.SampleBank(1, SoundControlToneBank(std::vector<Sint16>(300, 2000), 22050));
        graph.block = block.Finish();
        graph.player = player;
    }
    const std::vector<Uint8> original = graph.block;
    // The sample bank table in the header has an offset and a size for each bank: 28 and 32 for
    // the first, 36 and 40 for the second.
    const Uint32 first = Get32(original, 32), second = Get32(original, 40);
    const Uint32 control = static_cast<Uint32>(original.size()) - first - second;
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    ASSERT_EQ(mData.Load(graph.block, -1, SndPlaceElsewhere), 0);
    const Uint8* placed = gSndPlacedBlock.data();
    EXPECT_EQ(gSoundEngine.bankSlots[0].bank, placed + control);
    // The second bank starts where the first ends. Banks of different lengths would expose a wrong
    // size in this sum.
    EXPECT_EQ(gSoundEngine.bankSlots[1].bank, placed + control + first);
    EXPECT_EQ(std::memcmp(placed + control, original.data() + Get32(original, 28), first), 0);
    EXPECT_EQ(std::memcmp(placed + control + first, original.data() + Get32(original, 36), second),
              0);
    mOutput.calls.clear();
    const Sint32 n = Begin({0, 1});
    EXPECT_EQ(SoundControlWord(0, 0, n, Sint32(graph.player)), 1);
    EXPECT_NE(mOutput.calls.find('P'), std::string::npos);
}

TEST_F(SoundEngineControlTest, ASampleBankErrorComesBackAndNothingIsKept)
{
    const sPlayerGraph graph = BuildPlayerGraph(0x4000, false);
    ASSERT_EQ(mData.Attach(graph.bank), kSoundEngineOK);
    // A list never moves its elements, so the addresses already given to the engine stay valid
    // while more fillers are added.
    std::list<std::vector<Uint8>> fillers;
    for (Sint32 s = 0; s < gSoundEngine.bankSlotCount; ++s)
    {
        fillers.push_back(SoundControlToneBank({1, 2, 3}, 22050));
        Sint32 slot = -1;
        ASSERT_GE(SoundEngineLoadBank(&slot, fillers.back().data()), 0);
    }
    // The control block itself is acceptable; the failure comes from its sample bank, for which no
    // slot is left, and the load passes that code on.
    EXPECT_EQ(mData.Load(graph.block), kSoundEngineNoFreeEntry);
    // This empties the sample bank slots before the fillers are destroyed at the end of the test.
    SoundEngineUnloadBank(-1);
    EXPECT_EQ(mData.Load(graph.block), 0) << "the first slot is still free";
}

namespace
{

// A block with every kind of table a record can point at.
struct sTabledBlock
{
    std::vector<Uint8> bytes;
    // These are byte offsets into bytes, for overwriting single fields, and not the module indices
    // that the writer returns.
    size_t event = 0, holder = 0, player = 0, map16 = 0, map = 0, constant = 0;
};

sTabledBlock BuildTabledBlock(bool withBank)
{
    sTabledBlock out;
    cBlockWriter block(9, kBlockId);
    block.Event(1, 2, 1, 0);
    block.Module(1000, 2, 0);
    const size_t holder = block.Module(101, 1, 0);
    const size_t constant = block.Module(20, 20, 0, Words({3}));
    const size_t player = block.Module(400, 4, 11);
    // Two sounds, so that the player's record points at a list that can run past the end of the
    // block.
    block.Sounds(player, {0x4000, 0x4000});
    const size_t map16 =
        block.Module(17, 17, 1, Join(Join(Words({0}), Halves({3, 0})), Words({9})));
    block.FieldTo(map16, 12, block.Blob(Halves({1, 2, 3})));
    const size_t map = block.Module(30, 30, 1, Words({0, 2, 0, 9, 4}));
    block.FieldTo(map, 12, block.Blob(Words({5, 6})));
    const size_t envelope =
        block.Module(6, 6, 1, Join(Join(Words({0}), Halves({1, 1})), Words({0})));
    block.FieldTo(envelope, 12, block.Blob(Words({10, 5})));
    block.Connect(holder, 0, map16, 0);
    block.Connect(holder, 0, map, 0);
    block.Connect(constant, 0, envelope, 0);
    block.Connect(map, 0, player, 7);
    // Without a bank the block is control data alone, so each cut of it falls inside records,
    // tables or lists.
    if (withBank)
        block.SampleBank(0, SoundControlToneBank(std::vector<Sint16>(50, 100), 22050));
    out.bytes = block.Finish();
    // The offsets are asked for after Finish, when the layout is settled.
    out.event = block.EventOffset(0);
    out.holder = block.ModuleOffset(0, holder);
    out.player = block.ModuleOffset(0, player);
    out.map16 = block.ModuleOffset(0, map16);
    out.map = block.ModuleOffset(0, map);
    out.constant = block.ModuleOffset(0, constant);
    return out;
}

// Makes one binding, one trigger, one event and one global, so 1 is already a number past the end
// of each table. Any other boundModule must still be an identifier the block contains if it is to
// resolve.
std::vector<Uint8> BuildTabledBank(Uint32 boundModule = 101)
{
    cBankWriter bank;
    bank.Event({{bank.Argument(0, 9, kBlockId, 1, boundModule)}},
               {bank.Trigger(kBlockId, 1, 1000)});
    bank.Global({0});
    return bank.Finish();
}

} // namespace

TEST_F(SoundEngineControlTest, ABlockThatReachesOutsideItselfIsRefusedWhole)
{
    // Built with a sample bank, so that a refusal also has something to leave unloaded.
    const sTabledBlock good = BuildTabledBlock(true);
    const size_t size = good.bytes.size();
    // Follows the record's output list to the holder's first connection: the list's offset is at
    // record + 8, and its first word leads to the connection. There the target's index comes
    // first, and its input 2 bytes later.
    const auto connection = [&](const std::vector<Uint8>& b, size_t record)
    { return Get32(b, Get32(b, record + 8)); };
    // Each entry damages one field of a fresh copy, apart from the last, which needs a count and
    // an offset together. The numbers are just out of range for this block: it has 7 modules, so a
    // schedule of 3 is too short and module 99 is missing.
    const struct
    {
        const char* what;
        std::function<void(std::vector<Uint8>&)> spoil;
    } cases[] = {
        {"total past the bytes read", [&](auto& b) { Put32(b, 4, Uint32(size + 1)); }},
        {"bank past the total", [&](auto& b) { Put32(b, 28, Uint32(size - 10)); }},
        {"bank larger than its room", [&](auto& b) { Put32(b, 32, 24); }},
        {"type 0", [&](auto& b) { b[good.holder + 4] = 0; }},
        {"type 26", [&](auto& b) { b[good.holder + 4] = 26; }},
        {"type 27", [&](auto& b) { b[good.holder + 4] = 27; }},
        {"type 33", [&](auto& b) { b[good.holder + 4] = 33; }},
        {"connection to a missing module",
         [&](auto& b) { Put16(b, connection(b, good.holder), 99); }},
        {"connection to a missing input",
         [&](auto& b) { Put16(b, connection(b, good.holder) + 2, 1); }},
        {"output past the type's words", [&](auto& b) { b[good.holder + 6] = 3; }},
        {"output list past the end", [&](auto& b) { Put32(b, good.holder + 8, Uint32(size - 4)); }},
        {"schedule shorter than the modules", [&](auto& b) { Put32(b, good.event + 24, 3); }},
        {"fewer connections than there are", [&](auto& b) { Put32(b, good.event + 20, 2); }},
        {"event table past the end", [&](auto& b) { Put32(b, 12, 100000); }},
        {"modules past the end", [&](auto& b) { Put16(b, good.event + 4, 500); }},
        {"sound list past the end", [&](auto& b) { Put32(b, good.player + 12, Uint32(size - 2)); }},
        {"sounds past the end", [&](auto& b) { Put16(b, Get32(b, good.player + 12) + 4, 30000); }},
        {"16-bit table past the end", [&](auto& b) { Put16(b, good.map16 + 16, 30000); }},
        {"table of 3-byte values", [&](auto& b) { Put32(b, good.map + 28, 3); }},
        {"table past the end", [&](auto& b) { Put32(b, good.map + 16, 0x40000000); }},
        {"record table past the end",
         [&](auto& b) { Put16(b, 24, 1), Put32(b, 44, Uint32(size)); }},
    };
    ASSERT_EQ(mData.Attach(BuildTabledBank()), kSoundEngineOK);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Uint8> bad = good.bytes;
        c.spoil(bad);
        EXPECT_EQ(mData.Load(bad), kSoundEngineBadArgument);
        // A block that is refused must not leave its sample bank behind, whichever check turned it
        // down.
        for (Sint32 s = 0; s < gSoundEngine.bankSlotCount; ++s)
            ASSERT_EQ(gSoundEngine.bankSlots[s].bank, nullptr) << "sample bank " << s;
    }
    EXPECT_EQ(mData.Load(good.bytes), 0) << "and the good one loads into the first slot";

    // A binding to a module without a value word refuses the block too.
    ASSERT_EQ(mData.Attach(BuildTabledBank(20)), kSoundEngineOK);
    EXPECT_EQ(mData.Load(good.bytes), kSoundEngineBadArgument);
}

// Every cut of a block, its total set to the cut: a refusal or a block that works, never a read
// past the cut.
TEST_F(SoundEngineControlTest, EveryCutOfABlockStaysInsideIt)
{
    const sTabledBlock good = BuildTabledBlock(false);
    ASSERT_EQ(mData.Attach(BuildTabledBank()), kSoundEngineOK);
    for (size_t length = 0; length < good.bytes.size(); ++length)
    {
        // Exactly the cut, so that the sanitiser sees any read past it.
        std::vector<Uint8> cut(good.bytes.begin(), good.bytes.begin() + length);
        // The total is a 32-bit word at offset 4, so it is whole from a length of 8. Setting it to
        // the cut gets past the check on the total and lets the later ones be tested.
        if (length >= 8)
            Put32(cut, 4, Uint32(length));
        // Moving the vector passes on its own buffer, so the bytes keep the exact length of the
        // cut.
        const Sint32 slot = mData.Load(std::move(cut));
        if (slot < 0)
            continue;
        // A cut that loads may have lost its event or the trigger's module, so a failed start is
        // allowed here and only skips the update.
        const Sint32 n = Begin({0, 5});
        SoundEngineTick();
        if (n >= 0)
            Update(n, {0, 9});
        SoundEngineUnloadControlBlock(slot);
    }
    // Slot 0 again: no cut, refused or loaded, has left a slot taken.
    EXPECT_EQ(mData.Load(good.bytes), 0);
}

TEST_F(SoundEngineControlTest, ABankThatReachesOutsideItselfIsRefused)
{
    const std::vector<Uint8> good = BuildTabledBank();
    for (size_t length = 0; length < good.size(); ++length)
    {
        const Sint32 attached =
            mData.Attach(std::vector<Uint8>(good.begin(), good.begin() + length));
        // Every shorter length has to be refused, down to the last missing byte. Nothing is set to
        // the cut here, unlike the test of the blocks.
        EXPECT_EQ(attached, kSoundEngineBadArgument) << length;
    }
    const struct
    {
        const char* what;
        // The offsets follow the bank's layout: the counts of bindings and events are at 8 and 12,
        // and the offsets of the events and globals at 24 and 28. From there the nested reads
        // reach the first number in a list. 0xFFFF is -1 in a signed 16-bit count.
        std::function<void(std::vector<Uint8>&)> spoil;
    } cases[] = {
        {"negative event count", [](auto& b) { Put16(b, 12, 0xFFFF); }},
        {"argument bindings past the end", [](auto& b) { Put16(b, 8, 300); }},
        {"slot naming a binding past the table",
         [](auto& b) { Put32(b, Get32(b, Get32(b, Get32(b, 24) + 4)), 1); }},
        {"start naming a trigger past the table",
         [](auto& b) { Put32(b, Get32(b, Get32(b, 24) + 8), 5); }},
        {"global naming a binding past the table",
         [](auto& b) { Put32(b, Get32(b, Get32(b, 28)), 2); }},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bad = good;
        c.spoil(bad);
        EXPECT_EQ(mData.Attach(bad), kSoundEngineBadArgument) << c.what;
    }
    EXPECT_EQ(mData.Attach(good), kSoundEngineOK);
}
