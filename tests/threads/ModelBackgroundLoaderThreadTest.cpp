#include "city/cVYRModelBackgroundLoader.h"
#include "city/cVYROccupantManager.h"
#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "simulation/driver/cVYRSimulator.h"
#include "tests/city/OccupantFixture.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/KWRect.h"
#include "util/cPXThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kLoaderTestModelType = 0x5AD0E817;
constexpr Uint32 kLoaderTestModelGroup = 0xBADB57F1;
constexpr Uint32 kLoaderTestFactoryCID = 0x7e5d2311;
using cCell = std::pair<Sint32, Sint32>;

// The cell of an occupant made by Fill.
cCell _LoaderTestCell(cIVYROccupant* occupant)
{
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    // Fill insets each box by one unit, so the corner lies inside its cell: cell 4 starts at 65,
    // and 65 / 16 gives 4.
    return {static_cast<Sint32>(minimum[0]) / 16, static_cast<Sint32>(minimum[2]) / 16};
}

// Selects one model per occupant, its instance made from its cell; records what the loader
// asks on either thread. A stand-in lives in the test: counting never destroys it.
class cStandInOwner : public cVYRModelBackgroundLoader::cOwner
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    bool SelectModelKeys(cIVYROccupant* occupant, Sint32, Sint32, std::vector<Uint32>& instances,
                         Uint32& type, Uint32& group) override
    {
        {
            // The count is raised before the wait, so a test can learn that the worker has arrived
            // here while it is still held. Waiting gives up the mutex, which lets Unblock get in,
            // and the scope ends the lock before the keys are made.
            std::unique_lock<std::mutex> hold(mutex);
            ++selections;
            changed.notify_all();
            changed.wait(hold, [this] { return !block; });
        }
        const cCell cell = _LoaderTestCell(occupant);
        instances = {0, Instance(cell)};
        type = kLoaderTestModelType;
        group = kLoaderTestModelGroup;
        return true;
    }
    void RefreshModels(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation) override
    {
        // Recorded without the lock: the tests read built and views directly, which relies on this
        // call coming from DeliverEvents on the test's own thread.
        built.push_back(_LoaderTestCell(occupant));
        views.insert({zoom, rotation});
    }
    void ClearLoadRequestInProgress() override { ++completions; }
    bool HasViewState() const override { return true; }
    Sint32 GetViewportWidth() const override { return 1024; }

    static Uint32 Instance(const cCell& cell)
    {
        // Distinct for each cell as long as the second coordinate stays below 64. Cell (4, 4)
        // gives 0x1000 + 260 = 0x1104.
        return 0x1000 + static_cast<Uint32>(cell.first * 64 + cell.second);
    }
    void Unblock()
    {
        std::lock_guard<std::mutex> hold(mutex);
        block = false;
        // Both the worker and a test may wait on this one condition, so all waiters are woken and
        // each checks its own predicate.
        changed.notify_all();
    }

    // Atomic because the worker's references are dropped on its own thread while the test reads
    // the count.
    std::atomic<Uint32> refs{0};
    std::vector<cCell> built;
    std::set<std::pair<Sint32, Sint32>> views;
    Uint32 completions = 0;
    std::mutex mutex;
    std::condition_variable changed;
    // This counter and block are shared with the worker under the mutex. The other records are
    // plain.
    Uint32 selections = 0;
    bool block = false;
};

// Holds the occupants, the owner and the loader for one test. Owner is a plain member that
// counting never frees, so no worker may still hold it when the fixture is destroyed.
class ModelBackgroundLoaderThreads : public ::testing::Test, public cExemplarServices
{
protected:
    void SetUp() override
    {
        // Loads of the test's model type go through this factory, whose counters show how many
        // models were created.
        ASSERT_TRUE(manager->RegisterFactory(kLoaderTestFactoryCID, kLoaderTestModelType, models));
        occupants->SetSize(1024, 1024);
        ASSERT_TRUE(occupants->Init());
    }
    void TearDown() override
    {
        // A check that failed while the worker was held must not leave it waiting on a freed owner.
        owner.Unblock();
        if (loader && loader->IsStarted())
            loader->Stop();
        // The loader was started with the occupant manager, so it is let go before that manager
        // shuts down.
        loader.Reset();
        occupants->Shutdown();
    }

    // One occupant in each cell of the rectangle, inclusive; with models, each model present.
    void Fill(const KWRect& cells, bool withModels)
    {
        for (Sint32 x = cells.left; x <= cells.right; ++x)
            for (Sint32 z = cells.top; z <= cells.bottom; ++z)
            {
                cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(
                    16.0f * x + 1, 16.0f * z + 1, 16.0f * x + 15, 16.0f * z + 15));
                occupant->Init();
                ASSERT_TRUE(occupants->InsertOccupant(occupant, 0));
                made.push_back(occupant);
                // Each key matches what the owner selects for that cell. Without the resources a
                // request still completes and refreshes its cells, which is enough for tests that
                // look only at order or limits.
                if (withModels)
                    segment->Put({kLoaderTestModelType, kLoaderTestModelGroup,
                                  cStandInOwner::Instance({x, z})},
                                 {1});
            }
    }
    void StartLoader()
    {
        loader = new cVYRModelBackgroundLoader();
        ASSERT_TRUE(loader->Start(&owner, occupants));
        EXPECT_TRUE(loader->IsStarted());
    }
    // Delivers the loader's events like the animation tick until the condition holds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        // A loader that never answers makes the test fail after 20 seconds instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Events are delivered before the condition is tested, so it sees what this tick
            // brought.
            loader->DeliverEvents();
            if (done())
                return true;
            PXSleepMicroseconds(1000, false);
        }
        return false;
    }
    // A few ticks, for what must not happen.
    void Pump(Uint32 ticks)
    {
        for (Uint32 i = 0; i < ticks; ++i)
        {
            loader->DeliverEvents();
            PXSleepMicroseconds(1000, false);
        }
    }
    bool PumpUntilCompleted(Uint32 completions)
    {
        // The owner's total is never reset, so a second request in the same test waits for 2, not
        // for 1.
        return PumpUntil([&] { return owner.completions >= completions; });
    }
    // The set drops order and duplicates, so tests that care whether a cell was built twice also
    // compare the size of owner.built.
    std::set<cCell> Built() const { return {owner.built.begin(), owner.built.end()}; }
    static std::set<cCell> Cells(const KWRect& cells)
    {
        std::set<cCell> out;
        for (Sint32 x = cells.left; x <= cells.right; ++x)
            for (Sint32 z = cells.top; z <= cells.bottom; ++z)
                out.insert({x, z});
        return out;
    }

    cKWRefPtr<cTestFactory> models{new cTestFactory({kLoaderTestModelType})};
    cKWRefPtr<cVYROccupantManager> occupants{new cVYROccupantManager()};
    std::vector<cKWRefPtr<cTestOccupant>> made;
    cStandInOwner owner;
    cKWRefPtr<cVYRModelBackgroundLoader> loader;
};

} // namespace

TEST_F(ModelBackgroundLoaderThreads, LoadsARequestFromItsCentreOutwardAndBuildsEveryCell)
{
    Fill({0, 0, 9, 9}, true);
    StartLoader();
    // Limits are inclusive: 2 to 6 on both axes is 5 * 5 = 25 cells around the centre (4, 4).
    loader->NewRequest(2, 1, {2, 2, 6, 6}, 4, 4);
    ASSERT_TRUE(PumpUntilCompleted(1));
    EXPECT_EQ(owner.completions, 1u);
    ASSERT_FALSE(owner.built.empty());
    EXPECT_EQ(owner.built.front(), cCell(4, 4)) << "the centre first";
    EXPECT_EQ(owner.built.size(), 25u) << "each cell once";
    EXPECT_EQ(Built(), Cells({2, 2, 6, 6}));
    EXPECT_EQ(owner.views, (std::set<std::pair<Sint32, Sint32>>{{2, 1}}));
    EXPECT_EQ(models->plainCreations + models->hintedCreations, 25)
        << "the model of every occupant is loaded once";

    // The empty list suspends the worker; the next request wakes it.
    ASSERT_TRUE(PumpUntil([&] { return !loader->IsWorkerAwake(); }));
    // Cleared only once the worker sleeps, so the second comparison holds nothing from the first
    // request.
    owner.built.clear();
    loader->NewRequest(0, 3, {0, 0, 1, 1}, 0, 0);
    EXPECT_TRUE(loader->IsWorkerAwake());
    ASSERT_TRUE(PumpUntilCompleted(2));
    EXPECT_EQ(Built(), Cells({0, 0, 1, 1}));
    EXPECT_TRUE(loader->Stop());
    EXPECT_FALSE(loader->IsStarted());
    EXPECT_EQ(owner.refs, 0u);
}

TEST_F(ModelBackgroundLoaderThreads, CompletesOddRectanglesAndCentres)
{
    Fill({0, 0, 7, 7}, false);
    StartLoader();
    const struct
    {
        const char* name;
        KWRect request;
        Sint32 centreX;
        Sint32 centreZ;
        KWRect built;
        // A rectangle of zeroes would still name cell (0, 0), so an empty result needs this flag.
        bool any;
    } cases[] = {
        {"centre in a corner", {1, 1, 3, 3}, 1, 1, {1, 1, 3, 3}, true},
        {"max below min", {2, 1, 0, 3}, 2, 2, {2, 1, 2, 3}, true},
        {"single cell", {5, 5, 5, 5}, 5, 5, {5, 5, 5, 5}, true},
        {"centre outside", {1, 1, 3, 3}, 6, 6, {}, false},
    };
    // Carried across the cases, because they share one loader and one owner. Even the case that
    // builds nothing must report completion, or the wait would time out.
    Uint32 completions = 0;
    for (const auto& c : cases)
    {
        owner.built.clear();
        loader->NewRequest(1, 0, c.request, c.centreX, c.centreZ);
        ASSERT_TRUE(PumpUntilCompleted(++completions)) << c.name;
        EXPECT_EQ(Built(), c.any ? Cells(c.built) : std::set<cCell>{}) << c.name;
        EXPECT_EQ(owner.built.size(), Built().size()) << c.name;
    }
}

TEST_F(ModelBackgroundLoaderThreads, WaitsAtTheCellLimitUntilTheMainThreadDrains)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    const cKWPersistResourceKey key(0x6534284A, 0x7A4A8458, 0xB579C20);
    exemplar->SetKey(key);
    ASSERT_TRUE(manager->AddResourceWithKey(key, exemplar));
    // This value is the cell limit that the test expects below, and it is in place before the
    // loader starts.
    ASSERT_TRUE(SetPropertyUint32(exemplar->GetPropertySet(), 0xB579C2A, 3));
    Fill({0, 0, 4, 4}, false);
    StartLoader();
    loader->NewRequest(3, 2, {0, 0, 4, 4}, 2, 2);
    size_t most = 0;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // Emptying the list on every tick makes its size the number of cells one delivery
            // brought. With 25 cells and at most 3 each time, at least nine deliveries are needed.
            most = std::max(most, owner.built.size());
            owner.built.clear();
            return owner.completions == 1;
        }));
    EXPECT_EQ(most, 3u) << "never more cells at once than the limit";
}

TEST_F(ModelBackgroundLoaderThreads, APausedWorkerTakesNoStepAndAMovedRequestLoadsItsNewCells)
{
    Fill({0, 0, 9, 9}, false);
    StartLoader();
    // Pausing before the request means the worker cannot begin on the first rectangle before the
    // move replaces it.
    loader->Pause();
    loader->NewRequest(2, 0, {0, 0, 2, 2}, 1, 1);
    loader->MoveRequest({6, 6, 8, 8}, 7, 7);
    // A hundred ticks with a millisecond's sleep each give a worker that ignored the pause time to
    // show itself.
    Pump(100);
    ASSERT_TRUE(owner.built.empty());
    EXPECT_EQ(owner.completions, 0u);
    loader->Resume();
    ASSERT_TRUE(PumpUntilCompleted(1));
    EXPECT_EQ(owner.built.front(), cCell(7, 7));
    EXPECT_EQ(Built(), Cells({6, 6, 8, 8}));
}

TEST_F(ModelBackgroundLoaderThreads, StopLeavesARunningWorkerWhatItUses)
{
    Fill({0, 0, 2, 2}, true);
    // Set without the lock because no worker exists yet.
    owner.block = true;
    StartLoader();
    loader->NewRequest(2, 1, {0, 0, 2, 2}, 1, 1);
    {
        std::unique_lock<std::mutex> hold(owner.mutex);
        // Stopping before the worker is inside a selection would test an ordinary stop, so the
        // test first waits for the first selection.
        owner.changed.wait(hold, [&] { return owner.selections > 0; });
    }
    // The worker is held inside a pass beyond the two seconds that Stop waits.
    EXPECT_TRUE(loader->Stop());
    // Drops the test's own reference while the worker is still held, so whatever the worker needs
    // must be kept alive by the worker.
    loader.Reset();
    EXPECT_GT(owner.refs.load(), 0u) << "the worker keeps its owner";
    owner.Unblock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The worker finishes in its own time after being unblocked, so its last release is polled
    // for. The fixture's owner must not be destroyed before that.
    while (owner.refs.load() > 0 && std::chrono::steady_clock::now() < deadline)
        PXSleepMicroseconds(1000, false);
    EXPECT_EQ(owner.refs.load(), 0u) << "the worker lets go of everything when it ends";
}

// A fresh request holds the open city's simulation while it loads, with the hidden pause: the
// player's pause stays off, so the sounds that follow it (the ambience, the buildings' loops)
// play on through every zoom; the hold ends with the request.
TEST_F(ModelBackgroundLoaderThreads, AFreshRequestHoldsTheSimulationWithTheHiddenPause)
{
    cKWRefPtr<cVYRSimulator> simulator(new cVYRSimulator());
    // Registered before the loader starts, so that the simulation is there to be held when the
    // request arrives.
    ASSERT_TRUE(KWFrameWork()->AddSystemService(simulator.get()));
    Fill({0, 0, 5, 5}, false);
    StartLoader();
    // Held by the loader's own pause rather than inside a selection: a worker held there keeps
    // the lock that delivering the events takes.
    loader->Pause();
    loader->NewRequest(2, 0, {0, 0, 5, 5}, 2, 2);
    ASSERT_TRUE(PumpUntil([&] { return simulator->IsHiddenPaused(); }));
    EXPECT_FALSE(simulator->IsPaused());
    EXPECT_EQ(owner.completions, 0u) << "the request is still loading";
    loader->Resume();
    // Both are awaited together, since the hold may end on a later tick than the one that reports
    // completion.
    ASSERT_TRUE(PumpUntil([&] { return owner.completions >= 1 && !simulator->IsHiddenPaused(); }));
    EXPECT_FALSE(simulator->IsPaused());
    EXPECT_TRUE(loader->Stop());
    EXPECT_FALSE(simulator->IsHiddenPaused());
    KWFrameWork()->RemoveSystemService(simulator.get());
}
