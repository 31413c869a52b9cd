/*
 * Exercises the logic that opens, recreates and presents through a software presenter, without
 * showing a real frame. SwPresentationState holds a SwPresenterStandIn, whose answers are set by
 * the test and whose calls and presented rectangles are recorded; it also counts timer starts and
 * frame resets. When the code under test gives up on that presenter it puts a window-surface one
 * in its place, which asks SwDesktop about the display. The tests then compare the recorded calls,
 * counters and tile lists with what each outcome should leave behind.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/KWSoftPresentation.h"
#include "gfx/soft/cIKWSoftPresenter.h"
#include "gfx/soft/cKWSoftPresenterGDI.h"
#include "platform/PXPlatformDisplay.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct SwRect
{
    Sint32 x, y, width, height;
    bool operator==(const SwRect&) const = default;
};

// A presenter that answers as told and records what it was asked.
class SwPresenterStandIn : public cIKWSoftPresenter, public cPXRefCounted
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Both bases take part in reference counting, so the interface's calls are forwarded to the
    // one counter in cPXRefCounted.
    Uint32 AddRef() override { return cPXRefCounted::AddRef(); }
    Uint32 Release() override { return cPXRefCounted::Release(); }
    bool Init() override { return initResult; }
    void Shutdown() override { calls += "shutdown "; }
    void DisableFlipping() override { calls += "noflip "; }
    bool EnumerateModes() override { return true; }
    Uint32 GetModeCount() const override { return 0; }
    void GetMode(Uint32, GDriverDisplayMode*) const override {}
    void* GetDirectDraw() const override { return nullptr; }
    Uint32 Create(sPXWindow*, Uint32, Uint32, Uint32, bool) override
    {
        calls += "create ";
        // Results are used up from the front, one for each call; once the list is empty, Create
        // succeeds. Zero is the success value, and created follows it.
        const Uint32 result = createResults.empty() ? 0 : createResults.front();
        if (!createResults.empty())
            createResults.erase(createResults.begin());
        created = result == 0;
        return result;
    }
    void Destroy() override
    {
        calls += "destroy ";
        created = false;
    }
    bool IsCreated() const override { return created; }
    bool IsFlipping() const override { return flipping; }
    Uint32 GetBufferCount() const override { return buffers; }
    bool Lock(KWSoftSurfaceLock*) override { return false; }
    void Unlock() override {}
    bool RealizePalette(bool) override { return false; }
    // Leaves created as it was, so a Destroy after a failed restore has to come from the code
    // under test.
    bool Restore() override
    {
        calls += "restore ";
        return restoreResult;
    }
    bool Present(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override
    {
        // Recorded even when the answer is a failure, and kept apart from calls, which therefore
        // holds no trace of Present.
        presented.push_back({x, y, width, height});
        return presentResult;
    }
    bool PresentAll() override { return true; }

    bool initResult = true, restoreResult = true, presentResult = true, created = false,
         flipping = false;
    Uint32 buffers = 1;
    std::vector<Uint32> createResults;
    std::string calls;
    std::vector<SwRect> presented;
};

class SwPresentationState : public cKWSoftPresentation
{
public:
    explicit SwPresentationState(SwPresenterStandIn* standIn) : standIn(standIn)
    {
        presenter = cKWRefPtr<cIKWSoftPresenter>(standIn);
        // This is the state's own address, not a window, so nothing may read a window through it.
        window = reinterpret_cast<sPXWindow*>(this);
        width = 64;
        height = 48;
        bitsPerPixel = 32;
    }
    // No timer runs; counting the starts is enough to tell a postponed retry from an immediate
    // one.
    void StartRetryTimer() override { ++timers; }
    void ResetFrame() override { ++resets; }

    SwPresenterStandIn* standIn;
    int timers = 0;
    int resets = 0;
};

// A desktop for the window-surface presenters that replace the stand-in.
struct SwDesktop : cPXDisplaySource
{
    // The display source is one global setting, so a single desktop can be active at a time. Tests
    // declare it before the state so that it is destroyed after the presenters that use it.
    SwDesktop() { PXSetDisplaySource(this); }
    ~SwDesktop() override { PXSetDisplaySource(nullptr); }
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {1024, 768, 32, 60};
        return true;
    }
    bool GetSettings(Uint32, sPXDisplaySettings&) override { return false; }
    bool ChangeResolution(Uint32, Uint32) override { return true; }
    void RestoreResolution() override {}
};

TEST(SoftPresentation, OpenFallsBackToTheWindowSurfaceOnce)
{
    SwDesktop desktop;
    struct Case
    {
        std::vector<Uint32> results;
        bool flipping;
        bool opened, replaced;
        const char* calls;
    } cases[] = {
        {{0}, true, true, false, "create "},
        {{0}, false, true, false, "noflip create "},
        {{2}, true, true, true, "create shutdown "},
        {{1}, false, true, true, "noflip create shutdown "},
    };
    for (const Case& c : cases)
    {
        auto* standIn = new SwPresenterStandIn;
        standIn->createResults = c.results;
        standIn->AddRef(); // kept alive past its replacement to read its calls
        SwPresentationState state(standIn);
        state.flipping = c.flipping;
        EXPECT_EQ(KWSoftOpenPresenter(state), c.opened);
        EXPECT_EQ(state.presenter.get() != standIn, c.replaced);
        EXPECT_EQ(standIn->calls, c.calls);
        EXPECT_TRUE(state.presenter->IsCreated());
        standIn->Release();
    }
    // A failed Init makes opening fail, unlike a failed Create. No extra reference is taken, since
    // the calls are not read afterwards.
    auto* failing = new SwPresenterStandIn;
    failing->initResult = false;
    SwPresentationState state(failing);
    EXPECT_FALSE(KWSoftOpenPresenter(state));
}

// Unlike opening, recreating treats result 1 as temporary: it keeps the presenter, starts the
// timer and returns false. The other results end with one frame reset and true, either at once for
// 0 or through the replacement.
TEST(SoftPresentation, RecreateRetriesOnTheTimerOrReplacesThePresenter)
{
    SwDesktop desktop;
    struct Case
    {
        Uint32 result;
        int timers, resets;
        bool replaced;
    } cases[] = {
        {0, 0, 1, false},
        {1, 1, 0, false},
        {2, 0, 1, true}, // the window-surface presenter then creates its surfaces
        {7, 0, 1, true}, // a result no presenter names cannot serve either
    };
    for (const Case& c : cases)
    {
        auto* standIn = new SwPresenterStandIn;
        standIn->createResults = {c.result};
        standIn->AddRef();
        SwPresentationState state(standIn);
        EXPECT_EQ(KWSoftRecreatePresenter(state), c.resets == 1) << c.result;
        EXPECT_EQ(state.timers, c.timers) << c.result;
        EXPECT_EQ(state.resets, c.resets) << c.result;
        EXPECT_EQ(state.presenter.get() != standIn, c.replaced) << c.result;
        standIn->Release();
    }
}

TEST(SoftPresentation, FailedPresentRestoresOrRetriesAndForgetsPresentedTiles)
{
    for (bool restores : {true, false})
    {
        auto* standIn = new SwPresenterStandIn;
        standIn->restoreResult = restores;
        standIn->presentResult = false;
        // Surfaces must count as made, or nothing would be presented and the failure never
        // reached.
        standIn->created = true;
        SwPresentationState state(standIn);
        state.presentedTileWords = {{1, 2, 3}, {4, 5, 6}};
        KWSoftPresentChanged(state, 0, 0, 64, 48, nullptr, 64, 48);
        EXPECT_EQ(standIn->calls, restores ? "restore " : "restore destroy ");
        EXPECT_EQ(state.timers, restores ? 0 : 1);
        // The words are zeroed in both lists, whether or not the restore worked, while the number
        // of lists and their lengths stay the same.
        EXPECT_EQ(state.presentedTileWords,
                  (std::vector<std::vector<Uint32>>{{0, 0, 0}, {0, 0, 0}}));
    }
}

TEST(SoftPresentation, ChangedTilesArePresentedRunByRun)
{
    auto* standIn = new SwPresenterStandIn;
    standIn->created = true;
    SwPresentationState state(standIn);
    // Frame 40 x 40: 3 x 3 tiles, the last column and row cut to 8 pixels.
    const std::vector<Uint8> runs = {0, 0, 1, 2, 3, 0xff, 1, 0xff, 2, 0, 3, 0xff};
    KWSoftPresentChanged(state, 0, 0, 40, 40, &runs, 40, 40);
    // Neighbouring tiles are joined: the bottom row's three tiles become one rectangle 16 + 16 + 8
    // = 40 wide. Tile column 2 starts at 32 and is 8 wide, and the middle row presents nothing.
    const std::vector<SwRect> expected = {{0, 0, 16, 16}, {32, 0, 8, 16}, {0, 32, 40, 8}};
    EXPECT_EQ(standIn->presented, expected);

    // Nothing for an empty rectangle or surfaces not made; one Present when flipping, with
    // the buffers' tile lists rotated.
    standIn->presented.clear();
    KWSoftPresentChanged(state, 0, 0, 0, 40, &runs, 40, 40);
    standIn->created = false;
    KWSoftPresentChanged(state, 0, 0, 40, 40, &runs, 40, 40);
    EXPECT_TRUE(standIn->presented.empty());
    standIn->created = true;
    standIn->flipping = true;
    standIn->buffers = 3;
    state.presentedTileWords = {{1}, {2}, {3}};
    KWSoftPresentChanged(state, 0, 0, 40, 40, &runs, 40, 40);
    // The same runs are passed as before, yet a flip shows the whole buffer, so one rectangle
    // covers the frame.
    EXPECT_EQ(standIn->presented, (std::vector<SwRect>{{0, 0, 40, 40}}));
    // The lists move one place to the front and the first goes to the end, one list for each of
    // the three buffers.
    EXPECT_EQ(state.presentedTileWords, (std::vector<std::vector<Uint32>>{{2}, {3}, {1}}));
}

} // namespace
