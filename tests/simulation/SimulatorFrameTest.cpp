/*
 * Exercises cVYRSimulatorFrame through a small simulator built on it, then the time slice loops
 * that simulators share. Init leads to _OnInit, which hands its events, messages and Lua table to
 * mRegistrations; Shutdown takes them back and runs _OnShutdown. Each step writes to a log owned
 * by the fixture, so the order of a life can be read even after the object is destroyed. The loop
 * tests set the process-wide cycles-per-millisecond factor so that one slice is a million fake
 * clock units, and put 1.0 back when they finish.
 */
#include "simulation/frame/cVYRSimulatorFrame.h"

#include "SimulatorFrameFixture.h"
#include "city/cVYRZurGrid.h"
#include "script/VYRLuaExtensionObjects.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/util/FakeClock.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kFrameTestIID = 0x7e5f0001;
constexpr Uint32 kFrameTestCID = 0x7e5f0002;
constexpr Uint32 kFrameTestMessage = 0x7e5f0003;
constexpr Uint32 kFrameTestGridID = 0x7e5f0004;

class cIFrameTestSimulator : public cIVYRCitySubsystem
{
};

// A simulator on the frame that listens to one message and two events, owns one grid and
// publishes a table; it notes each step of its life in a log the test keeps.
class cFrameTestSimulator final : public cVYRSimulatorFrame<cIFrameTestSimulator, kFrameTestIID>
{
public:
    explicit cFrameTestSimulator(std::vector<std::string>& log) : mLog(log) {}
    // Written as the object dies, so the log has to outlive each simulator; the fixture's member
    // does.
    ~cFrameTestSimulator() override { mLog.push_back("destroyed"); }

    bool DoMessage(cIKWMessage* message) override
    {
        mLog.push_back("message " + std::to_string(message->GetType()));
        return true;
    }
    bool Write(cIKWWriteStream&) override { return true; }
    bool Read(cIKWReadStream&) override { return true; }
    Uint32 GetClassID() const override { return kFrameTestCID; }

    cKWRefPtr<cIVYRZurGridT<Uint8>> grid;
    // Without the message server and the table, which hold references, only the driver's
    // subscription stands for the registrations.
    bool publish = true;
    // Asks for Init again from its own steps, as a simulator's getter does.
    bool reenter = false;

private:
    void _OnInit() override
    {
        mLog.push_back("init");
        // The frame must count as initialised before it runs this step. The nested Init then
        // returns true at once; if it ran the step again, the two would call each other without
        // end.
        if (reenter)
            mLog.push_back(Init() && IsInitialised() ? "initialised" : "not initialised");
        // True means that a grid was made here. A grid already in place, such as a loaded one,
        // gives false and keeps its cells, so the 7 marks a fresh grid.
        if (VYREnsureZurGrid<cVYRZurGridUint8>(grid, 2, kFrameTestGridID))
            grid->Fill(7);
        static constexpr Uint32 kMessages[] = {kFrameTestMessage};
        static constexpr Uint32 kEvents[] = {kVYRZurNewDay, kVYRZurNewMonth};
        mRegistrations.AddZurEvents(kEvents, "cFrameTestSimulator", kVYRZurModeEstablished);
        if (!publish)
            return;
        mRegistrations.AddMessages(kMessages);
        // The cast names the sub-object that stands for the simulator in Lua; Registered looks it
        // up by the same address.
        mRegistrations.PublishLuaTable(static_cast<cIFrameTestSimulator*>(this), "frametest");
        mRegistrations.BindLuaFunction(_Ping, "ping", static_cast<cIFrameTestSimulator*>(this));
    }
    void _OnShutdown() override
    {
        mLog.push_back("shutdown");
        VYRReleaseZurGrid(grid);
    }
    static bool _Ping(cIKWUnknown*, cKWCommandParameters&, cKWCommandParameters&) { return true; }

    std::vector<std::string>& mLog;
};

class SimulatorFrame : public cSimulatorFrameTest
{
protected:
    cFrameTestSimulator* Make() { return new cFrameTestSimulator(events); }
    bool Registered(cFrameTestSimulator* simulator)
    {
        // The three registries have to agree, since a simulator is registered with all of them or
        // with none. The message server is asked by sending a message and watching the log grow,
        // so each call on a registered simulator leaves one more entry there.
        const bool lua = extensions->FindObject(static_cast<cIFrameTestSimulator*>(simulator));
        const bool events = driver.subscriptions.count(simulator) > 0;
        const size_t before = this->events.size();
        SendGameMessageNow(kFrameTestMessage);
        const bool messages = this->events.size() > before;
        EXPECT_TRUE(lua == events && events == messages) << lua << events << messages;
        return lua && events && messages;
    }
    std::vector<std::string> events;
};

TEST_F(SimulatorFrame, AnswersItsThreeSubObjects)
{
    cKWRefPtr<cFrameTestSimulator> simulator(Make());
    const struct
    {
        Uint32 iid;
        void* expected;
    } cases[] = {
        {kKWUnknownIID, static_cast<cIFrameTestSimulator*>(simulator.get())},
        {kFrameTestIID, static_cast<cIFrameTestSimulator*>(simulator.get())},
        {kKWMessageTargetIID, static_cast<cIKWMessageTarget*>(simulator.get())},
        {0xe4fda3d4, static_cast<cIKWSerializableObject*>(simulator.get())},
        {0x12345678, &events},
    };
    for (const auto& c : cases)
    {
        // The address of events serves as a marker no sub-object can have: an unknown id must
        // return false and leave the marker untouched.
        void* out = &events;
        const Uint32 before = simulator->GetRefCount();
        EXPECT_EQ(c.expected != &events, simulator->QueryInterface(c.iid, &out)) << c.iid;
        EXPECT_EQ(c.expected, out) << c.iid;
        if (out != &events)
        {
            EXPECT_EQ(before + 1, simulator->GetRefCount());
            // A void pointer carries no type, so this cast relies on each interface beginning with
            // its cIKWUnknown part. The Release gives back the reference that QueryInterface
            // added.
            static_cast<cIKWUnknown*>(out)->Release();
        }
    }
}

TEST_F(SimulatorFrame, InitAndShutdownRegisterOnceAndTakeEverythingBack)
{
    cKWRefPtr<cFrameTestSimulator> simulator(Make());
    EXPECT_TRUE(simulator->Init());
    EXPECT_TRUE(simulator->Init());
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "init"));
    ASSERT_TRUE(Registered(simulator));
    EXPECT_EQ(1, std::count(events.begin(), events.end(),
                            "message " + std::to_string(kFrameTestMessage)));
    // A reference into the driver's map: Shutdown erases the entry, so it may be read only before
    // that call.
    const auto& subscribed = driver.subscriptions[simulator.get()];
    ASSERT_EQ(2u, subscribed.size());
    EXPECT_EQ(kVYRZurNewDay, subscribed[0].kind);
    EXPECT_EQ(kVYRZurNewMonth, subscribed[1].kind);
    EXPECT_EQ("cFrameTestSimulator", subscribed[0].name);
    EXPECT_EQ(kVYRZurModeEstablished, subscribed[0].modeMask);

    {
        cLuaUniverse lua;
        EXPECT_EQ("table", lua.Eval("type(vyrgame.frametest)"));
    }
    EXPECT_TRUE(simulator->Shutdown());
    EXPECT_FALSE(Registered(simulator));
    EXPECT_EQ(nullptr, simulator->grid);
    EXPECT_TRUE(simulator->Shutdown());
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "shutdown"));
    // A second life registers anew.
    simulator->Init();
    EXPECT_TRUE(Registered(simulator));
    simulator->Shutdown();
}

TEST_F(SimulatorFrame, InitAskedForFromItsOwnStepsDoesNothingTwice)
{
    cKWRefPtr<cFrameTestSimulator> simulator(Make());
    simulator->reenter = true;
    EXPECT_TRUE(simulator->Init());
    EXPECT_EQ(events, (std::vector<std::string>{"init", "initialised"}));
    // Two events, two entries; a second run of the step would leave four, as the fake driver
    // appends repeats.
    EXPECT_EQ(2u, driver.subscriptions[simulator.get()].size()) << "subscribed once";
    EXPECT_TRUE(Registered(simulator));
    simulator->Shutdown();
}

TEST_F(SimulatorFrame, LastReleaseShutsDownBeforeDestroying)
{
    for (bool initialised : {true, false})
    {
        events.clear();
        cFrameTestSimulator* simulator = Make();
        // Otherwise the message server and the Lua table would hold references too, and the
        // Release below would not be the last.
        simulator->publish = false;
        simulator->AddRef();
        if (initialised)
            simulator->Init();
        // _OnShutdown is virtual, so it has to run while the derived object is still whole, ahead
        // of its destructor. A simulator that was never initialised has nothing to take back and
        // skips the step.
        EXPECT_EQ(0u, simulator->Release());
        const std::vector<std::string> expected =
            initialised ? std::vector<std::string>{"init", "shutdown", "destroyed"}
                        : std::vector<std::string>{"destroyed"};
        EXPECT_EQ(expected, events);
        EXPECT_TRUE(driver.subscriptions.empty());
    }
    // From a count of 0 too.
    events.clear();
    Make()->Release();
    EXPECT_EQ(std::vector<std::string>{"destroyed"}, events);
}

TEST_F(SimulatorFrame, APublishedSimulatorLivesUntilShutdownLetsItsRegistrationsGo)
{
    cFrameTestSimulator* simulator = Make();
    simulator->AddRef();
    simulator->Init();
    // The message server and the table hold it too.
    EXPECT_LT(0u, simulator->Release());
    EXPECT_EQ(std::vector<std::string>{"init"}, events);
    // Shutdown lets their references go, the last of them destroying it.
    simulator->Shutdown();
    // The pointer is stale by now: Shutdown can end the life of its own object, and a caller
    // without a reference must not touch it afterwards.
    EXPECT_EQ((std::vector<std::string>{"init", "shutdown", "destroyed"}), events);
    EXPECT_TRUE(driver.subscriptions.empty());
}

TEST_F(SimulatorFrame, ADestroyedSimulatorLeavesNothingRegistered)
{
    cFrameTestSimulator* simulator = Make();
    simulator->Init();
    ASSERT_TRUE(Registered(simulator));
    // A direct delete goes round Release and its Shutdown, so destruction itself has to withdraw
    // the registrations.
    delete simulator;
    EXPECT_TRUE(driver.subscriptions.empty());
    // The delete has logged its own entry; with the log emptied, anything found below can come
    // only from the message.
    events.clear();
    // Would reach freed memory if the server still held the target.
    SendGameMessageNow(kFrameTestMessage);
    EXPECT_TRUE(events.empty());
    cLuaUniverse lua;
    EXPECT_EQ("nil", lua.Eval("vyrgame.frametest"));
}

TEST_F(SimulatorFrame, KeepsALoadedGridThroughInit)
{
    cKWRefPtr<cFrameTestSimulator> fresh(Make());
    fresh->Init();
    ASSERT_TRUE(fresh->grid);
    EXPECT_EQ(kFrameTestGridID, fresh->grid->GetGridID());
    EXPECT_EQ(2, fresh->grid->GetCellSize());
    EXPECT_EQ(7, fresh->grid->GetCellValue(0, 0));
    fresh->Shutdown();

    cKWRefPtr<cFrameTestSimulator> loaded(Make());
    cKWRefPtr<cIVYRZurGridT<Uint8>> read(new cVYRZurGridUint8());
    read->SetCellSize(4);
    read->SetGridID(0x55);
    read->Fill(3);
    // The grid is set before Init, as a load would leave it. Its size, id and cells differ from
    // those _OnInit would give, so a replacement would show.
    loaded->grid = read;
    loaded->Init();
    EXPECT_EQ(read.get(), loaded->grid.get());
    EXPECT_EQ(0x55u, loaded->grid->GetGridID());
    EXPECT_EQ(3, loaded->grid->GetCellValue(0, 0));
    loaded->Shutdown();
}

TEST(ZurTimeSliceLoop, StopsBeforeTakingAnItemAndResumesWhereItStopped)
{
    cFakeClock clock;
    VYRSetZurCyclesPerMillisecond(1000000.0f);
    cVYRZurTimeSliceTuning tuning{1, 0};
    Uint32 next = 0;
    const auto take = [&next]
    {
        if (next == 3000)
            return false;
        ++next;
        return true;
    };
    // Each read of the clock moves it on by half a slice: the second test finds it expired.
    clock.SetStep(600000);
    // At step 1 the clock is looked at before every 1024th item. The first look finds 600000 units
    // gone, the second 1200000, past the million of a 1 ms slice, so the loop stops with 2 * 1024
    // - 1 = 2047 items taken and returns false for unfinished.
    EXPECT_FALSE(VYRRunZurTimeSlice(1, tuning, take));
    EXPECT_EQ(2047u, next);
    // The 953 items left are fewer than 1024, so this slice ends because take has no more, and
    // returns true.
    EXPECT_TRUE(VYRRunZurTimeSlice(1, tuning, take));
    EXPECT_EQ(3000u, next);
    // The first slice tested twice, the second never.
    EXPECT_EQ(tuning.trend, -1);
    VYRSetZurCyclesPerMillisecond(1.0f);
}

TEST(ZurTimeSliceLoop, RunsTakeWhatTheStandardLoopTakes)
{
    struct sCase
    {
        Uint32 step;
        Uint32 items;
        Uint64 clockStep; // per read: the slice expires at the test that passes a million
    };
    // A step of 2000000 expires the slice at its first test, and 0 lets it run on. With 2047 items
    // and 600000 per read, time runs out just as the items do: the first slice takes 2047 and
    // returns false, and a second, taking 0, is needed to report completion.
    const sCase cases[] = {
        {1, 3000, 600000},  {1, 2047, 600000}, {1, 2048, 600000},  {1, 0, 600000},
        {4, 1000, 250000},  {4, 255, 2000000}, {1024, 5, 600000},  {1024, 5, 0},
        {64, 100, 2000000}, {2, 5000, 0},      {16, 1024, 400000},
    };
    VYRSetZurCyclesPerMillisecond(1000000.0f);
    for (const sCase& c : cases)
    {
        // Items taken by each slice until one completes, and the tuning left behind.
        struct sRun
        {
            std::vector<Uint32> taken;
            std::vector<bool> complete;
            cVYRZurTimeSliceTuning tuning;
        };
        const auto run = [&c](bool inRuns)
        {
            cFakeClock clock;
            clock.SetStep(c.clockStep);
            sRun out;
            out.tuning = {c.step, 0};
            Uint32 next = 0;
            const auto take = [&next, &c]
            {
                if (next == c.items)
                    return false;
                ++next;
                return true;
            };
            const auto takeRun = [&next, &c](Uint32 n)
            {
                // Capped by what is left, so next cannot pass items and the subtraction cannot
                // wrap; a count below n says that the items ran out.
                const Uint32 taken = std::min(n, c.items - next);
                next += taken;
                return taken;
            };
            // The bound ends the test even if a loop never reports completion; the tuning carries
            // over from slice to slice.
            for (Uint32 slice = 0; slice < 50; ++slice)
            {
                const Uint32 before = next;
                const bool done = inRuns ? VYRRunZurTimeSliceInRuns(1, out.tuning, takeRun)
                                         : VYRRunZurTimeSlice(1, out.tuning, take);
                out.taken.push_back(next - before);
                out.complete.push_back(done);
                if (done)
                    break;
            }
            return out;
        };
        const sRun standard = run(false);
        const sRun runs = run(true);
        EXPECT_EQ(runs.taken, standard.taken) << c.step << " " << c.items << " " << c.clockStep;
        EXPECT_EQ(runs.complete, standard.complete) << c.step << " " << c.items;
        EXPECT_EQ(runs.tuning.step, standard.tuning.step) << c.step << " " << c.items;
        EXPECT_EQ(runs.tuning.trend, standard.tuning.trend) << c.step << " " << c.items;
    }
    VYRSetZurCyclesPerMillisecond(1.0f);
}

} // namespace
