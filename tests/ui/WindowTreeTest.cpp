/*
 * Checks the window classes through their public calls: identity and reference counts, flags,
 * set-up and shutdown, the child list and its order, destruction during a delivery, and geometry
 * up to the integer limits. Most tests build a cWindowWorld, add windows under its root and
 * compare return values, child order or the handler log. New children go to the front, so ids
 * added as 1, 2, 3 are listed as 3, 2, 1, and many expected orders rest on that. Table-driven
 * tests build a fresh world for each row, or use rows that do not depend on each other.
 */
#include "tests/ui/WindowTestSupport.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWWinMsgTarget.h"
#include "ui/window/KWWinKeepInside.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Lists the child ids front first, the order in which EnumChildren walks. The callback has no
// captures and therefore gets the vector through the context pointer.
std::vector<Uint32> ChildIDs(cIKWWin* window)
{
    std::vector<Uint32> ids;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32 id, void*, void* context)
        {
            static_cast<std::vector<Uint32>*>(context)->push_back(id);
            return true;
        },
        &ids);
    return ids;
}

// Starts at a count of 0 and never deletes itself, so it can live on the stack and its count shows
// how many references a window holds.
class cCountedObject final : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++count; }
    Uint32 Release() override { return --count; }
    Uint32 count = 0;
};

} // namespace

TEST(WindowIdentity, AnswersItsThreeInterfacesAndLeavesOthersAlone)
{
    cWindowWorld world;
    cKWRefPtr<cNotingWin> window = world.Make("w", 0, 0, 10, 10);
    for (const Uint32 iid : {kKWUnknownIID, kKWWinIID, kKWWinMsgTargetIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(window->QueryInterface(iid, &out)) << std::hex << iid;
        ASSERT_NE(out, nullptr);
        // Each successful query adds a reference that has to be given back. The cast from void*
        // relies on the cIKWUnknown part standing at the same address as the interface asked for.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    // Any recognizable non-null value would do; a refused query must leave the caller's pointer as
    // it was.
    void* untouched = &world;
    EXPECT_FALSE(window->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &world);

    // The message-target role hands tick records on as window messages.
    cIKWWinMsgTarget* target = nullptr;
    ASSERT_TRUE(KWQuery(window.get(), kKWWinMsgTargetIID, &target));
    // Type, code 7 and sender 9 in record order. The handler returns consume, which is true, and
    // DoMessage passes that answer back.
    KWTickMessage record{kKWWinMsgNotify, 7, 9, 0};
    EXPECT_TRUE(target->DoMessage(&record));
    target->Release();
    EXPECT_EQ(world.log.back(), "w:notify 7 9");
}

// The pointers are raw because the test watches the count itself. Two AddRefs give 2, the releases
// answer 1 and then 0, and the second one destroys the window, which the empty live list shows. A
// window never referenced has a count of 0; its Release also answers 0 and destroys it instead of
// wrapping below zero.
TEST(WindowIdentity, ReleaseAtOneOrZeroDestroys)
{
    cLocalWinMgr manager;
    auto* counted = new cNotingWin(&manager, nullptr, "a");
    counted->AddRef();
    counted->AddRef();
    EXPECT_EQ(counted->Release(), 1u);
    EXPECT_EQ(counted->Release(), 0u);
    EXPECT_TRUE(manager.live.empty());

    auto* fresh = new cNotingWin(&manager, nullptr, "b");
    EXPECT_EQ(fresh->Release(), 0u);
    EXPECT_TRUE(manager.live.empty());
}

TEST(WindowIdentity, RegistersInOrderAndKeepsTheManagerContext)
{
    // A bare manager instead of a cWindowWorld, whose root would register first and take serial
    // number 1.
    cLocalWinMgr manager;
    cKWRefPtr<cNotingWin> first(new cNotingWin(&manager, nullptr, "1"));
    cKWRefPtr<cNotingWin> second(new cNotingWin(&manager, nullptr, "2"));
    cKWRefPtr<cNotingWin> third(new cNotingWin(&manager, nullptr, "3"));
    EXPECT_EQ(first->GetSerialNumber(), 1u);
    EXPECT_EQ(second->GetSerialNumber(), 2u);
    EXPECT_EQ(third->GetSerialNumber(), 3u);
    EXPECT_EQ(first->GetWinMgr(), &manager);
    EXPECT_EQ(first->GetWinMgrContext(), manager.GetKeyboardState());
    EXPECT_EQ(manager.live.size(), 3u);

    // Without a manager there is nothing to register with: the serial number stays 0 and the live
    // list keeps its three entries.
    cKWRefPtr<cNotingWin> alone(new cNotingWin(nullptr, nullptr, "none"));
    EXPECT_EQ(alone->GetSerialNumber(), 0u);
    EXPECT_EQ(alone->GetWinMgr(), nullptr);
    EXPECT_EQ(manager.live.size(), 3u);
}

TEST(WindowFlags, DefaultsAndSideEffectsOfSingleBits)
{
    cWindowWorld world;
    // A mask without bits changes nothing, so the call just returns the current flag word, here
    // that of a new window.
    EXPECT_EQ(world.Make("new", 0, 0, 1, 1)->SetFlag(0, true), kKWWinDefaultFlags);
    cNotingWin* window = world.Add(world.root.get(), "w", 0, 0, 10, 10);

    // A combined mask changes the bits without side effects: the focus stays put.
    window->SetNotifyTarget(world.root.get());
    ASSERT_EQ(world.manager.SetFocus(window), window);
    window->SetFlag(kKWWinFlagVisible | kKWWinFlagModal, false);
    EXPECT_EQ(world.manager.focus, window);
    // Visible again before the next step, so that clearing this one bit alone is a real change
    // from shown to hidden.
    window->SetFlag(kKWWinFlagVisible, true);

    // Hiding the focus window hands the focus to its notify target.
    window->SetFlag(kKWWinFlagVisible, false);
    EXPECT_EQ(world.manager.focus, world.root.get());

    // Disabling the capture window releases the capture.
    window->SetFlag(kKWWinFlagVisible, true);
    // Needs the window shown again, as the step before hid it. The release counter then tells a
    // single release from a repeated one.
    ASSERT_TRUE(window->CaptureMouse());
    window->SetFlag(kKWWinFlagEnabled, false);
    EXPECT_EQ(world.manager.capture, nullptr);
    EXPECT_EQ(world.manager.captureReleases, 1);
}

TEST(WindowLife, InitAndShutdownRunOnce)
{
    cWindowWorld world;
    cKWRefPtr<cNotingWin> window = world.Make("w", 0, 0, 10, 10);
    // Shutting down a window that was never initialized succeeds and does nothing, so the log
    // stays empty.
    EXPECT_TRUE(window->Shutdown());
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(window->Init());
    EXPECT_TRUE(window->Init());
    EXPECT_TRUE(window->IsInitialized());
    EXPECT_TRUE(window->Shutdown());
    EXPECT_TRUE(window->Shutdown());
    // Two calls of Init and two of Shutdown after it leave one line, because the note is written
    // only while the window is initialized.
    EXPECT_EQ(world.log, std::vector<std::string>({"w:shutdown"}));
    EXPECT_FALSE(window->IsVisible());
}

TEST(WindowLife, AttachedObjectsByKey)
{
    cWindowWorld world;
    cKWRefPtr<cNotingWin> window = world.Make("w", 0, 0, 10, 10);
    window->Init();
    cCountedObject first;
    cCountedObject second;
    // Clearing a key that holds nothing counts as success and creates no entry, as the key list
    // further down shows.
    EXPECT_TRUE(window->SetAttachedObject(9, nullptr));
    EXPECT_TRUE(window->SetAttachedObject(5, &first));
    // Setting the same object under its key again must not add a second reference, or the count
    // would be 2 here.
    EXPECT_TRUE(window->SetAttachedObject(5, &first));
    EXPECT_EQ(first.count, 1u);
    EXPECT_TRUE(window->SetAttachedObject(2, &second));

    std::vector<Uint32> keys;
    EXPECT_TRUE(window->EnumAttachedObjects(
        [](cIKWWin*, Uint32 key, cIKWUnknown*, void* context)
        {
            static_cast<std::vector<Uint32>*>(context)->push_back(key);
            return true;
        },
        &keys));
    // Keys come in ascending order, not in the order of setting, which was 5 and then 2.
    EXPECT_EQ(keys, std::vector<Uint32>({2, 5}));
    // A callback that answers false makes the whole enumeration answer false.
    EXPECT_FALSE(window->EnumAttachedObjects(
        [](cIKWWin*, Uint32, cIKWUnknown*, void*) { return false; }, nullptr));

    // Preset to a known object, so that a failed lookup can be seen to leave the pointer alone.
    cIKWUnknown* out = &second;
    EXPECT_FALSE(window->GetAttachedObject(9, &out));
    EXPECT_EQ(out, &second);
    ASSERT_TRUE(window->GetAttachedObject(5, &out));
    EXPECT_EQ(out, &first);
    // The lookup added a reference for the caller; without this release the count could not reach
    // 0 when the key is cleared.
    out->Release();

    EXPECT_TRUE(window->SetAttachedObject(5, nullptr));
    EXPECT_EQ(first.count, 0u);
    // Shutdown gives up the objects still attached. Both objects are locals, so the window must
    // drop its references before they go out of scope.
    window->Shutdown();
    EXPECT_EQ(second.count, 0u);
}

TEST(WindowLife, PosKeys)
{
    cWindowWorld world;
    cNotingWin* a = world.Add(world.root.get(), "a", 0, 0, 1, 1);
    cNotingWin* b = world.Add(world.root.get(), "b", 0, 0, 1, 1);
    // The first number fills the low 16 bits and the second the high 16. The -1 is cut to 0xffff,
    // so its sign bits do not spill into the upper half; (3, 4) gives 0x00040003.
    EXPECT_EQ(a->MakePosKey(-1, 2), 0x0002ffffu);
    a->SetPosKey(a->MakePosKey(3, 4));
    b->SetPosKey(b->MakePosKey(3, 5));
    EXPECT_TRUE(a->HasPosKey(3, 4));
    EXPECT_EQ(world.root->GetChildByPosKey(3, 5), b);
    EXPECT_EQ(world.root->GetChildByPosKey(3, 4), a);
    EXPECT_EQ(world.root->GetChildByPosKey(4, 4), nullptr);
}

TEST(WindowTree, AddChildPutsItInFrontWithOneReference)
{
    cWindowWorld world;
    world.Add(world.root.get(), "a", 0, 0, 1, 1, 1);
    cKWRefPtr<cNotingWin> b = world.Make("b", 0, 0, 1, 1);
    b->SetID(1);
    ASSERT_TRUE(world.root->AddChild(b.get()));
    // A window that already has this parent is refused, which keeps it from standing in the list
    // twice.
    EXPECT_FALSE(world.root->AddChild(b.get()));
    // Both children carry id 1, and the search answers with the front one, the last added.
    EXPECT_EQ(world.root->GetChildByID(1), b.get());
    EXPECT_EQ(b->GetParent(), world.root.get());
    EXPECT_EQ(b->GetNotifyTarget(), world.root.get());
    EXPECT_TRUE(b->IsInitialized());
    // One reference is held by the test's pointer and one by the parent, so a further one makes 3.
    // A count of 4 would mean that adding took two.
    EXPECT_EQ(b->AddRef(), 3u);
    b->Release();

    // A child the manager does not know is refused.
    cKWRefPtr<cNotingWin> stranger(new cNotingWin(nullptr, nullptr, "s"));
    EXPECT_FALSE(world.root->AddChild(stranger.get()));
    EXPECT_EQ(world.root->GetChildCount(), 2u);
}

// A layout drawn for a 640 x 480 screen stands in the middle of a larger parent as it stood on
// that screen; a dialog sized to its screen moves its panels instead of itself, and a window
// larger than its parent stays inside.
// A window of a layout drawn for 640 x 480 stands in the middle of a larger screen as on a
// screen of its own, keeps inside a smaller one, and one larger than its screen stands at its
// top left, whole where it fits and never off it.
TEST(WindowTree, ALayoutsWindowStandsInTheMiddleOfALargerScreen)
{
    // The shift is half of what the parent has beyond 640 x 480: for 1920 x 1080 it is 640 and
    // 300, so (20, 30) becomes (660, 330). A smaller parent gives no negative shift: at 400 wide,
    // -120 would put the left edge at 180, but the window is only pulled back from 300 to 200,
    // where its right edge meets 400. The two axes are handled separately, so a window too wide
    // still gets its shift of 300 downwards.
    const struct
    {
        const char* name;
        Sint32 parentWidth, parentHeight;
        KWRect window;
        KWRect expected;
    } cases[] = {
        {"the screen the layout was drawn for", 640, 480, {20, 30, 220, 130}, {20, 30, 220, 130}},
        {"a wide screen", 1920, 1080, {20, 30, 220, 130}, {660, 330, 860, 430}},
        {"wider only", 1040, 480, {20, 30, 220, 130}, {220, 30, 420, 130}},
        {"a smaller screen keeps it inside", 400, 300, {300, 250, 500, 350}, {200, 200, 400, 300}},
        {"wider than the screen", 1920, 1080, {0, 0, 2400, 200}, {0, 300, 2400, 500}},
        {"larger than the screen both ways", 800, 600, {50, 40, 1850, 1040}, {0, 0, 1800, 1000}},
        {"off the screen's top left", 640, 480, {-300, -200, -100, -100}, {0, 0, 200, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cWindowWorld world;
        cNotingWin* parent =
            world.Add(world.root.get(), "parent", 0, 0, c.parentWidth, c.parentHeight, 1);
        cNotingWin* window = world.Add(parent, "window", c.window.left, c.window.top,
                                       c.window.right, c.window.bottom, 2);
        KWWinPlaceOnScreen(window);
        EXPECT_EQ(window->GetLeft(), c.expected.left);
        EXPECT_EQ(window->GetTop(), c.expected.top);
        EXPECT_EQ(window->GetRight(), c.expected.right);
        EXPECT_EQ(window->GetBottom(), c.expected.bottom);
    }
    // A dialog sized to its screen afterwards keeps its panel where it stands.
    cWindowWorld world;
    cNotingWin* screen = world.Add(world.root.get(), "screen", 0, 0, 1024, 768, 1);
    cNotingWin* dialog = world.Add(screen, "dialog", 0, 0, 640, 480, 2);
    cNotingWin* panel = world.Add(dialog, "panel", 20, 20, 620, 460, 3);
    // The order matters. Placing moves the dialog by half the spare room, (1024 - 640) / 2 = 192
    // and (768 - 480) / 2 = 144. Covering then stretches it over the parent from (0, 0) and moves
    // the panel by the same amounts, so the panel keeps its place on the screen.
    KWWinPlaceOnScreen(dialog);
    KWWinCoverParent(dialog);
    EXPECT_EQ(dialog->GetLeft(), 0);
    EXPECT_EQ(dialog->GetWidth(), 1024);
    EXPECT_EQ(panel->GetLeft(), 20 + 192);
    EXPECT_EQ(panel->GetTop(), 20 + 144);
}

// A dialog opened from another stands on the first side of it where it fits whole: right, left,
// below, above; where none does it stays, inside its screen.
TEST(WindowTree, ADialogStandsBesideItsOpener)
{
    // The dialog is 200 x 150 and keeps a gap of 8. To the right of an opener ending at 400 it
    // starts at 408. For one ending at 1900 that side would need 2108 of 1920, so it goes left, to
    // 1500 - 8 - 200 = 1292. With its top at 1000 it would end at 1150, so it is raised to 930.
    // Above a top of 700 it stands at 700 - 8 - 150 = 542.
    const struct
    {
        const char* name;
        KWRect opener;
        KWRect expected;
    } cases[] = {
        {"to the right", {100, 100, 400, 300}, {408, 100, 608, 250}},
        {"level with it as far as the screen lets", {100, 1000, 400, 1070}, {408, 930, 608, 1080}},
        {"to the left at the screen's right", {1500, 100, 1900, 300}, {1292, 100, 1492, 250}},
        {"below one as wide as the screen", {0, 100, 1920, 300}, {0, 308, 200, 458}},
        {"above one as wide as the screen at its bottom", {0, 700, 1920, 1000}, {0, 542, 200, 692}},
        {"where no side is free it stays", {0, 10, 1920, 1070}, {50, 60, 250, 210}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cWindowWorld world;
        cNotingWin* screen = world.Add(world.root.get(), "screen", 0, 0, 1920, 1080, 1);
        cNotingWin* opener = world.Add(screen, "opener", c.opener.left, c.opener.top,
                                       c.opener.right, c.opener.bottom, 2);
        cNotingWin* dialog = world.Add(screen, "dialog", 50, 60, 250, 210, 3);
        KWWinPlaceBeside(dialog, opener);
        EXPECT_EQ(dialog->GetLeft(), c.expected.left);
        EXPECT_EQ(dialog->GetTop(), c.expected.top);
        EXPECT_EQ(dialog->GetRight(), c.expected.right);
        EXPECT_EQ(dialog->GetBottom(), c.expected.bottom);
        // A dialog standing directly on a screen is its own top window, while the screen, a child
        // of the root, has none.
        EXPECT_EQ(KWWinTopWindowOf(dialog), dialog);
        EXPECT_EQ(KWWinTopWindowOf(screen), nullptr) << "a screen is no dialog";
    }
}

TEST(WindowTree, AddChildUndoesAFailedInit)
{
    cWindowWorld world;
    cKWRefPtr<cNotingWin> child = world.Make("c", 0, 0, 1, 1);
    child->failInit = true;
    EXPECT_FALSE(world.root->AddChild(child.get()));
    // The test's own reference keeps the child alive after the refusal, so its parent pointer can
    // still be read.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(world.root->GetChildCount(), 0u);
}

TEST(WindowTree, RemovalDuringAWalkStillVisitsEveryChild)
{
    cWindowWorld world;
    cNotingWin* a = world.Add(world.root.get(), "a", 0, 0, 1, 1, 1);
    world.Add(world.root.get(), "b", 0, 0, 1, 1, 2);
    world.Add(world.root.get(), "c", 0, 0, 1, 1, 3);
    // Keeps the window alive after its removal, so that the last release can show that no other
    // reference is left.
    a->AddRef();

    struct sWalk
    {
        cIKWWin* root;
        cIKWWin* victim;
        std::vector<Uint32> seen;
    } walk{world.root.get(), a, {}};
    world.root->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32 id, void*, void* context)
        {
            auto* state = static_cast<sWalk*>(context);
            state->seen.push_back(id);
            // Id 3 is in front and is visited first, so the victim, at the very back, is removed
            // before its turn. It is still visited, because the walk goes over its own list, which
            // also holds a reference to each child.
            if (id == 3)
                state->root->RemoveChild(state->victim);
            return true;
        },
        &walk);
    EXPECT_EQ(walk.seen, std::vector<Uint32>({3, 2, 1}));
    EXPECT_EQ(ChildIDs(world.root.get()), std::vector<Uint32>({3, 2}));
    // Only the test's own reference is left once the walk has let its list go.
    EXPECT_EQ(a->Release(), 0u);
}

TEST(WindowTree, EnumChildrenVisitsEveryChildAfterAFalse)
{
    cWindowWorld world;
    // With no children at all the answer is false, even though no callback refused.
    EXPECT_FALSE(world.root->EnumChildren(
        kKWWinIID, [](cIKWWin*, Uint32, void*, void*) { return true; }, nullptr));
    for (Uint32 id = 1; id <= 3; ++id)
        world.Add(world.root.get(), "w", 0, 0, 1, 1, id);
    int calls = 0;
    EXPECT_FALSE(world.root->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32 id, void*, void* context)
        {
            ++*static_cast<int*>(context);
            // The walk goes 3, 2, 1, so stopping at the false would leave 2 calls. All 3 are made,
            // and the one false still decides the result.
            return id != 2;
        },
        &calls));
    EXPECT_EQ(calls, 3);
    // Children without the asked interface are skipped.
    calls = 0;
    // The callback would answer false but is never called, so skipped children leave the result
    // true, unlike an empty list.
    EXPECT_TRUE(world.root->EnumChildren(
        0x5555, [](cIKWWin*, Uint32, void*, void*) { return false; }, &calls));
    EXPECT_EQ(calls, 0);
}

TEST(WindowTree, ZOrderOperations)
{
    struct sCase
    {
        const char* what;
        // child[i] is the window with id i + 1, so c[3] is id 4, the front one at the start.
        std::function<bool(cIKWWin* root, cIKWWin* child[4])> act;
        // Moving to the front or the back refuses a child that is not sortable, but moving it one
        // step forward still works. A step past either end changes nothing and still counts as
        // success.
        bool result;
        std::vector<Uint32> order;
    };
    // Children are added 1 to 4, so the list starts 4 3 2 1; child 2 is not sortable.
    const sCase cases[] = {
        {"front",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->BringChildToFront(c[0]); },
         true,
         {1, 4, 3, 2}},
        {"front unsortable",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->BringChildToFront(c[1]); },
         false,
         {4, 3, 2, 1}},
        {"front by id",
         [](cIKWWin* r, cIKWWin* [4]) { return r->BringChildToFrontByID(3); },
         true,
         {3, 4, 2, 1}},
        {"back",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->SendChildToBack(c[3]); },
         true,
         {3, 2, 1, 4}},
        {"back unsortable",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->SendChildToBack(c[1]); },
         false,
         {4, 3, 2, 1}},
        {"self to back",
         [](cIKWWin*, cIKWWin* c[4]) { return c[2]->SendToBack(); },
         true,
         {4, 2, 1, 3}},
        {"forward",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->MoveChildForward(c[1]); },
         true,
         {4, 2, 3, 1}},
        {"forward first",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->MoveChildForward(c[3]); },
         true,
         {4, 3, 2, 1}},
        {"backward",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->MoveChildBackward(c[3]); },
         true,
         {3, 4, 2, 1}},
        {"backward last",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->MoveChildBackward(c[0]); },
         true,
         {4, 3, 2, 1}},
        {"behind",
         [](cIKWWin*, cIKWWin* c[4]) { return c[3]->MoveRelativeTo(c[1], false); },
         true,
         {3, 2, 4, 1}},
        {"in front of",
         [](cIKWWin* r, cIKWWin* c[4]) { return r->MoveChildRelativeTo(c[0], c[2], true); },
         true,
         {4, 1, 3, 2}},
    };
    for (const sCase& test : cases)
    {
        cWindowWorld world;
        cIKWWin* children[4];
        for (Uint32 id = 1; id <= 4; ++id)
            children[id - 1] = world.Add(world.root.get(), "w", 0, 0, 1, 1, id);
        // Cleared only after all four are in, so it plays no part in the starting order.
        children[1]->SetFlag(kKWWinFlagSortable, false);
        EXPECT_EQ(test.act(world.root.get(), children), test.result) << test.what;
        EXPECT_EQ(ChildIDs(world.root.get()), test.order) << test.what;
    }
}

TEST(WindowTree, BringChildToFrontRaisesTheParentEvenForAnUnsortableChild)
{
    cWindowWorld world;
    cNotingWin* panel = world.Add(world.root.get(), "p", 0, 0, 1, 1, 1);
    world.Add(world.root.get(), "q", 0, 0, 1, 1, 2);
    cNotingWin* fixed = world.Add(panel, "f", 0, 0, 1, 1, 3);
    fixed->SetFlag(kKWWinFlagSortable, false);
    // The answer is about the child, which stays put, yet the panel itself is raised among its
    // siblings: the root's order goes from 2, 1 to 1, 2.
    EXPECT_FALSE(panel->BringChildToFront(fixed));
    EXPECT_EQ(ChildIDs(world.root.get()), std::vector<Uint32>({1, 2}));
}

TEST(WindowTree, SortChildren)
{
    struct sCase
    {
        std::vector<Uint32> ids;
        std::vector<bool> sortable;
        // When false, only children without the sortable flag are moved and the others keep their
        // places, so a list of sortable ones stays as it is and still answers true. When true, the
        // flag is ignored. A single child gives false, as there is nothing to sort.
        bool sortAll;
        bool result;
        std::vector<Uint32> order;
    };
    // Ids in list order (front first).
    const sCase cases[] = {
        {{7}, {false}, true, false, {7}},
        {{3, 1, 2}, {true, true, true}, false, true, {3, 1, 2}},
        {{3, 1, 2}, {true, true, true}, true, true, {1, 2, 3}},
        {{3, 1, 2}, {false, false, false}, false, true, {1, 2, 3}},
        // Only the unsortable 1 moves, in front of the first larger id.
        {{3, 5, 1}, {true, true, false}, false, true, {1, 3, 5}},
        // Equal ids keep their order.
        {{2, 1, 2, 1}, {false, false, false, false}, false, true, {1, 1, 2, 2}},
    };
    for (const sCase& test : cases)
    {
        cWindowWorld world;
        std::vector<cIKWWin*> made;
        // Runs from the last id to the first, since each new child goes to the front; the list
        // then reads as the row does. The check after the loop makes sure of it.
        for (size_t i = test.ids.size(); i-- > 0;)
        {
            cNotingWin* window = world.Add(world.root.get(), "w", 0, 0, 1, 1, test.ids[i]);
            window->SetFlag(kKWWinFlagSortable, test.sortable[i]);
            made.push_back(window);
        }
        ASSERT_EQ(ChildIDs(world.root.get()), test.ids);
        // With both pointers null the children are ordered by ascending id.
        EXPECT_EQ(world.root->SortChildren(nullptr, nullptr, test.sortAll), test.result);
        EXPECT_EQ(ChildIDs(world.root.get()), test.order);
    }
}

TEST(WindowTree, SearchesPreferDescendantsAndFrontChildren)
{
    cWindowWorld world;
    // The root shares id 5 with two deeper windows. Getting the one below the front child shows
    // that descendants are searched before the window itself, and front children before back ones.
    world.root->SetID(5);
    cNotingWin* back = world.Add(world.root.get(), "back", 0, 0, 1, 1, 8);
    cNotingWin* front = world.Add(world.root.get(), "front", 0, 0, 1, 1, 9);
    cNotingWin* deep = world.Add(front, "deep", 0, 0, 1, 1, 5);
    world.Add(back, "other", 0, 0, 1, 1, 5);

    EXPECT_EQ(world.root->FindWindowByID(5), deep);
    EXPECT_EQ(world.root->FindWindowByID(9), front);
    EXPECT_EQ(world.root->FindWindowByID(4), nullptr);
    // Looks at direct children only, so the two windows with id 5 one level further down are not
    // found.
    EXPECT_EQ(world.root->GetChildByID(5), nullptr);
    EXPECT_TRUE(world.root->HasChildWithID(8));
    EXPECT_TRUE(world.root->IsChild(front));
    EXPECT_FALSE(world.root->IsChild(deep));
    EXPECT_TRUE(world.root->IsAncestorOf(deep));
    EXPECT_FALSE(back->IsAncestorOf(deep));
    EXPECT_TRUE(deep->IsDescendantOf(world.root.get()));
    EXPECT_FALSE(deep->IsDescendantOf(back));

    void* out = nullptr;
    ASSERT_TRUE(world.root->FindWindowByIDAs(5, kKWWinIID, &out));
    EXPECT_EQ(out, static_cast<cIKWWin*>(deep));
    // The lookup by interface hands out a counted reference, which the caller has to release.
    static_cast<cIKWWin*>(out)->Release();
    EXPECT_FALSE(world.root->GetChildByIDAs(5, kKWWinIID, &out));
    // The child with id 8 exists but lacks this interface, and that fails just like a missing id.
    EXPECT_FALSE(world.root->GetChildByIDAs(8, 0x5555, &out));
}

TEST(WindowTree, DestroyAllChildrenInsideADeliveryHandsEachChildOverOnce)
{
    cWindowWorld world;
    cNotingWin* panel = world.Add(world.root.get(), "panel", 0, 0, 100, 100);
    world.Add(panel, "a", 0, 0, 10, 10);
    world.Add(panel, "b", 0, 0, 10, 10);
    cNotingWin* button = world.Add(panel, "button", 0, 0, 10, 10);
    // The button destroys its siblings and itself while its own handler is running, so the windows
    // must stay alive until the delivery is over.
    button->onMouseDown = [panel] { panel->DestroyAllChildren(); };

    world.manager.Deliver(button, {kKWWinMsgLButtonDown, 1, 1, 0});
    EXPECT_EQ(panel->GetChildCount(), 0u);
    // Only the root and the panel are left; the three children are gone once the delivery has
    // returned.
    EXPECT_EQ(world.manager.live.size(), 2u);
}

TEST(WindowTree, DestroyWindowFromAHandlerWaitsForTheDeliveryToEnd)
{
    cWindowWorld world;
    cNotingWin* panel = world.Add(world.root.get(), "panel", 0, 0, 100, 100);
    panel->onMouseDown = [panel, &world]
    {
        panel->DestroyWindow(panel);
        // Inside the handler the panel is still in the tree, as the request only takes effect when
        // the delivery ends.
        EXPECT_EQ(world.root->GetChildCount(), 1u);
    };
    world.manager.Deliver(panel, {kKWWinMsgLButtonDown, 1, 1, 0});
    EXPECT_EQ(world.root->GetChildCount(), 0u);
    EXPECT_EQ(world.manager.live.size(), 1u);

    // The destroy message hands the window to the manager as well.
    cNotingWin* other = world.Add(world.root.get(), "other", 0, 0, 1, 1);
    // The window to destroy travels as an integer in the message's first parameter, while the
    // message itself goes to the root.
    world.manager.Deliver(world.root.get(),
                          {kKWWinMsgDestroyWindow, reinterpret_cast<std::uintptr_t>(other)});
    EXPECT_EQ(world.root->GetChildCount(), 0u);
}

TEST(WindowGeometry, ScreenAreasFollowMovesOfAnAncestor)
{
    cWindowWorld world;
    cNotingWin* panel = world.Add(world.root.get(), "p", 100, 50, 300, 250);
    cNotingWin* child = world.Add(panel, "c", 10, 20, 30, 40);
    KWRect screen;
    child->GetScreenArea(screen);
    EXPECT_EQ(screen.left, 110);
    EXPECT_EQ(screen.top, 70);
    // The child's own area does not change, but its screen area follows the panel: the left edge
    // goes from 110 to 115 and the bottom from 90 to 80.
    panel->MoveBy(5, -10);
    child->GetScreenArea(screen);
    EXPECT_EQ(screen.left, 115);
    EXPECT_EQ(screen.bottom, 80);

    Sint32 x = 0;
    Sint32 y = 0;
    child->WindowToScreen(x, y);
    EXPECT_EQ(x, 115);
    EXPECT_EQ(y, 60);
    // In C++ an assignment yields the variable itself, so x and y are set and then mapped in
    // place: (1, 2) in a child at (10, 20) is (11, 22) in the panel.
    ASSERT_TRUE(child->MapPointToWindow(panel, x = 1, y = 2));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_FALSE(child->MapPointToWindow(nullptr, x, y));

    // Resizing keeps the top left, so the right edge is 10 + 7 = 17. Moving keeps the size, so a
    // height of 4 from a top of -3 ends at 1.
    child->SetSize(7, 8);
    EXPECT_EQ(child->GetRight(), 17);
    EXPECT_EQ(child->GetHeight(), 8);
    child->SetSizePt({3, 4});
    child->MoveTo(-2, -3);
    EXPECT_EQ(child->GetWidth(), 3);
    EXPECT_EQ(child->GetBottom(), 1);
}

TEST(WindowGeometry, FitRectInsideAndCenterInRect)
{
    struct sFit
    {
        KWRect in;
        Sint32 margin;
        KWRect out;
        bool fits;
    };
    // The inner area is 100 x 100 less the margin on each side. A left edge outside it moves
    // alone, so the first rect shrinks from 25 to 18 wide. Overhang at the right or bottom shifts
    // the whole rect: 110 back to 98 takes 90 to 78. The last rect is too wide; shifted by 50 it
    // starts at -50, and the answer is false.
    const sFit fits[] = {
        {{-5, 10, 20, 30}, 2, {2, 10, 20, 30}, true},
        {{90, 95, 110, 105}, 2, {78, 88, 98, 98}, true},
        {{0, 0, 150, 20}, 0, {-50, 0, 100, 20}, false},
    };
    cWindowWorld world;
    cKWRefPtr<cNotingWin> window = world.Make("w", 0, 0, 100, 100);
    for (const sFit& test : fits)
    {
        KWRect r = test.in;
        EXPECT_EQ(window->FitRectInside(r, test.margin), test.fits);
        EXPECT_TRUE(KWRectEquals(r, test.out))
            << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    }

    window->SetArea(0, 0, 10, 4);
    // Halves are cut toward zero: (15 - 10) / 2 gives 2 and (15 - 4) / 2 gives 5. In the smaller
    // rect below, (5 - 10) / 2 gives -2, where rounding down would give -3.
    window->CenterInRect({0, 0, 15, 15});
    EXPECT_EQ(window->GetLeft(), 2);
    EXPECT_EQ(window->GetTop(), 5);
    EXPECT_EQ(window->GetWidth(), 10);
    window->CenterInRect({0, 0, 5, 5});
    EXPECT_EQ(window->GetLeft(), -2);
    // A null rect leaves the window where it is.
    window->CenterInRectRef(nullptr);
    EXPECT_EQ(window->GetLeft(), -2);
}

// Signed overflow is undefined in C++, so the window arithmetic has to stop at the limits of
// Sint32 instead of wrapping. The cases push sums, differences and widths past both ends.
TEST(WindowGeometry, ScriptValuesNearTheLimitsSaturate)
{
    constexpr Sint32 kMax = std::numeric_limits<Sint32>::max();
    constexpr Sint32 kMin = std::numeric_limits<Sint32>::min();
    cWindowWorld world;
    cNotingWin* panel = world.Add(world.root.get(), "p", kMax - 10, 0, kMax, 10);
    cNotingWin* child = world.Add(panel, "c", 100, 0, 200, 10);
    KWRect screen;
    child->GetScreenArea(screen);
    EXPECT_EQ(screen.left, kMax);
    EXPECT_EQ(screen.right, kMax);

    panel->MoveBy(kMax, 0);
    EXPECT_EQ(panel->GetLeft(), kMax);
    panel->SetArea(kMin, 0, kMax, 10);
    // The true width is 4294967295, which does not fit in Sint32, so the largest value is
    // returned.
    EXPECT_EQ(panel->GetWidth(), kMax);
    panel->SetArea(0, 0, 10, 10);
    panel->CenterInRect({kMin, kMin, kMax, kMax});
    // Needs the full width in a wider type: (4294967295 - 10) / 2 = 2147483642, and added to the
    // minimum of -2147483648 this gives -6. Starting from a width already cut to the maximum would
    // land far to the left.
    EXPECT_EQ(panel->GetLeft(), -6);
    panel->MoveTo(kMax - 3, 0);
    EXPECT_EQ(panel->GetRight(), kMax);

    Sint32 x = kMin;
    Sint32 y = kMax;
    // The child's left edge on the screen is already held at the maximum, so subtracting it from
    // the minimum would underflow, and the result stays at the minimum.
    child->ScreenToWindow(x, y);
    EXPECT_EQ(x, kMin);
}

TEST(WindowGeometry, HitTestsAreHalfOpen)
{
    struct sPoint
    {
        Sint32 x, y;
        bool screen, parent, local;
    };
    cWindowWorld world;
    cNotingWin* panel = world.Add(world.root.get(), "p", 100, 100, 200, 200);
    cNotingWin* child = world.Add(panel, "c", 10, 10, 20, 20);
    // Points in screen coordinates; the parent and local tests take them shifted.
    const sPoint points[] = {
        {110, 110, true, true, true},    {119, 119, true, true, true},
        {120, 115, false, false, false}, {115, 120, false, false, false},
        {109, 115, false, false, false},
    };
    for (const sPoint& p : points)
    {
        EXPECT_EQ(child->ContainsScreenPoint(p.x, p.y), p.screen) << p.x << "," << p.y;
        EXPECT_EQ(child->ContainsParentPoint(p.x - 100, p.y - 100), p.parent) << p.x << "," << p.y;
        EXPECT_EQ(child->ContainsPoint(p.x - 110, p.y - 110), p.local) << p.x << "," << p.y;
    }
}

TEST(WindowGeometry, WindowFromPointSkipsHiddenChildrenAndMouseWindowSkipsIgnoredOnes)
{
    cWindowWorld world;
    cNotingWin* back = world.Add(world.root.get(), "back", 0, 0, 100, 100);
    cNotingWin* front = world.Add(world.root.get(), "front", 0, 0, 50, 50);
    cNotingWin* inner = world.Add(front, "inner", 10, 10, 20, 20);

    // The deepest window under the point wins. At (60, 60) the front child is missed and the back
    // one answers, at (700, 500) only the root is left, and (900, 10) is outside the root, which
    // gives null.
    EXPECT_EQ(world.root->WindowFromPoint(15, 15), inner);
    EXPECT_EQ(world.root->WindowFromScreenPoint(15, 15), inner);
    EXPECT_EQ(world.root->WindowFromPoint(60, 60), back);
    EXPECT_EQ(world.root->WindowFromPoint(700, 500), world.root.get());
    EXPECT_EQ(world.root->WindowFromPoint(900, 10), nullptr);

    // The flag matters only to the mouse search, which passes over the front window together with
    // its inner child and finds the back one. The plain search still answers with the inner child.
    front->SetFlag(kKWWinFlagIgnoreMouse, true);
    EXPECT_EQ(world.root->WindowFromPoint(15, 15), inner);
    EXPECT_EQ(world.root->MouseWindowFromPoint(15, 15), back);
    front->SetFlag(kKWWinFlagIgnoreMouse, false);
    // Hiding takes the whole subtree out of the plain search: the inner child is still flagged
    // visible itself but is no longer found.
    front->SetFlag(kKWWinFlagVisible, false);
    EXPECT_EQ(world.root->WindowFromPoint(15, 15), back);
}
