/*
 * Runs a drag manager against real window management and checks which windows hear of a drag, in
 * what order, and when the capture changes hands. In the first fixture, hooks on four windows
 * append to one shared list, and tests empty it by taking it, so an expectation covers just the
 * messages since the last take. A press arms a pending drag, a long enough move makes it active,
 * and a release, cancel or drop ends it; Init has to come first. The second fixture sends messages
 * straight to the drag window and checks the image that it shows.
 */
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WinMgrSupport.h"

#include "framework/KWFrameWorkIDs.h"
#include "ui/controls/KWWinDragMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// What a window heard of a drag: its name and the record's type.
using tDragNotes = std::vector<std::pair<std::string, Uint32>>;

// Lets the hooks skip ordinary window traffic, such as the presses that arm a drag, which would
// otherwise land in the expected lists and need not carry the drag record in word1.
bool IsDragType(Uint32 type)
{
    for (Uint32 t : {kKWWinDragMsgBegin, kKWWinDragMsgLeave, kKWWinDragMsgEnter, kKWWinDragMsgOver,
                     kKWWinDragMsgDrop, kKWWinDragMsgCancel})
        if (type == t)
            return true;
    return false;
}

// The real window manager routes the mouse: a source at (100, 100)-(200, 150), a target at
// (300, 100)-(400, 200) with a nested target at (310, 110)-(350, 150), and a window that ignores
// the mouse over all of them.
class DragMgr : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        // Built but not initialized: each test calls Init itself, so that the state before Init
        // can be tested too.
        drag = new KWWinDragMgr(manager.get(), manager->GetKeyboardState());
        dragPart = drag->GetDragInterface();
        source = Make("source", 100, 100, 200, 150);
        outer = Make("outer", 300, 100, 400, 200);
        // Coordinates are relative to the parent: 300 + 10 and 100 + 10 give the screen corner
        // (310, 110).
        inner = Make("inner", 10, 10, 50, 50, outer);
        deaf = Make("deaf", 0, 0, 800, 600);
        // Without the flag this window, which spans the whole layout, would be hit in place of the
        // source and the targets.
        deaf->SetFlag(kKWWinFlagIgnoreMouse, true);
        for (cHookWin* window : {source, outer, inner, deaf})
            Listen(window);
    }
    void TearDown() override
    {
        // An active drag leaves the drag window as a child of the main window, so it is taken out
        // of the tree before it is shut down and released. The base fixture goes last because the
        // drag manager was built on its window manager.
        if (drag->GetParent())
            drag->GetParent()->RemoveChild(drag.get());
        dragPart->Shutdown();
        drag.Reset();
        WinMgrServiceFixture::TearDown();
    }
    void Listen(cHookWin* window)
    {
        window->onMsg = [this, window](const KWWinMsg& msg)
        {
            if (!IsDragType(msg.type))
                return;
            heard.emplace_back(LogName(window), msg.type);
            // Compared while the message is being delivered, so the manager's own record must
            // still be reachable during a drop or cancel, not just while the drag runs.
            EXPECT_EQ(msg.word1, reinterpret_cast<std::uintptr_t>(drag->GetDragRecord()));
        };
    }
    std::string LogName(cIKWWin* window)
    {
        // A message to the deaf window would be logged as "?", which no expected list contains, so
        // it fails the comparison.
        return window == source  ? "source"
               : window == outer ? "outer"
               : window == inner ? "inner"
                                 : "?";
    }
    bool Input(Uint32 type, Sint32 x, Sint32 y)
    {
        // Only the left press carries a button modifier. Moves and releases pass 0, so the drag
        // has to keep its own knowledge of the held button.
        KWWinMsg msg = Mouse(type, x, y, type == kKWWinMsgLButtonDown ? kKWWinModLButton : 0);
        return manager->HandleMouseInput(msg);
    }
    tDragNotes TakeHeard()
    {
        tDragNotes taken;
        taken.swap(heard);
        return taken;
    }
    // Pressed on the source at (110, 110) and dragged 10 pixels: an active drag.
    void BeginDrag()
    {
        dragPart->EnableDragSource(source, true);
        Input(kKWWinMsgLButtonDown, 110, 110);
        // Two moves are needed: the first, 2 pixels away and still over the source, hands the
        // capture to the drag window; the second, 10 pixels from the press, goes past the
        // threshold and begins the drag.
        Input(kKWWinMsgMouseMove, 112, 111);
        Input(kKWWinMsgMouseMove, 120, 110);
        ASSERT_TRUE(dragPart->IsDragging());
        ASSERT_FALSE(drag->GetDragRecord()->pending);
        // Throws away the source's begin message, so callers start with an empty list.
        TakeHeard();
    }

    cKWRefPtr<KWWinDragMgr> drag;
    // A plain pointer into the object that drag holds; it is valid only until drag is reset.
    cIKWWinDragMgr* dragPart = nullptr;
    cHookWin* source = nullptr;
    cHookWin* outer = nullptr;
    cHookWin* inner = nullptr;
    cHookWin* deaf = nullptr;
    tDragNotes heard;
};

TEST_F(DragMgr, NothingRunsBeforeInitAndEmptyRecordsOnlyCancel)
{
    KWWinDragRecord record;
    // A nonzero kind makes the record worth starting, so the refusal below is due to the missing
    // Init and not to an empty record.
    record.kind = 5;
    EXPECT_FALSE(dragPart->StartDrag(&record, false));
    EXPECT_FALSE(dragPart->CancelDrag());
    EXPECT_FALSE(dragPart->Drop());
    EXPECT_FALSE(dragPart->Shutdown());
    EXPECT_EQ(dragPart->GetDragRecord(), nullptr);
    EXPECT_FALSE(dragPart->IsDragging());

    ASSERT_TRUE(dragPart->Init());
    ASSERT_NE(dragPart->GetDragRecord(), nullptr);
    EXPECT_EQ(dragPart->GetDragRecord()->kind, 0u);
    EXPECT_EQ(dragPart->GetDragRecord()->button, kKWWinDragButtonLeft);
    EXPECT_TRUE(drag->GetFlag(kKWWinFlagPixelBufferErase));
    EXPECT_TRUE(drag->GetFlag(kKWWinFlagPixelBufferTransparent));
    EXPECT_TRUE(drag->GetFlag(kKWWinFlagAlphaBlend));
    // A null record and one of kind 0 both report success yet leave no drag running, so the return
    // value alone does not say that a drag has started.
    EXPECT_TRUE(dragPart->StartDrag(nullptr, false));
    record.kind = 0;
    EXPECT_TRUE(dragPart->StartDrag(&record, false));
    EXPECT_FALSE(dragPart->IsDragging());

    // A drag started at once shows the drag window at the hot spot, 16 x 16 without image.
    dragPart->InitDragRecord(&record, 77, cKWVariant(Uint32(3)), source, kKWWinDragButtonRight, 4,
                             6, nullptr, nullptr);
    EXPECT_EQ(record.target.get(), nullptr);
    EXPECT_EQ(record.imageChoice, 0u);
    ASSERT_TRUE(dragPart->StartDrag(&record, false));
    EXPECT_TRUE(dragPart->IsDragging());
    EXPECT_EQ(drag->GetParent(), manager->GetMainWindow());
    // The source's corner (100, 100) plus the hot spot (4, 6) gives (104, 106), and 16 pixels each
    // way give (120, 122).
    EXPECT_EQ(ValueRect(*drag->GetAreaRef()), (tValueRect{104, 106, 120, 122}));
    Uint32 data = 0;
    EXPECT_TRUE(dragPart->GetDragRecord()->data.GetUint32(data));
    EXPECT_EQ(data, 3u);

    EXPECT_TRUE(dragPart->Shutdown());
    EXPECT_EQ(dragPart->GetDragRecord(), nullptr);
    EXPECT_FALSE(dragPart->StartDrag(&record, false));
}

TEST_F(DragMgr, SourcesRegisterOnceAndByIdUnderTheMainWindow)
{
    ASSERT_TRUE(dragPart->Init());
    // The result is the window's former state as a source, not success: false for the first
    // registration, true for a repeat and true again when a registered source is switched off
    // below.
    EXPECT_FALSE(dragPart->EnableDragSource(source, true)) << "newly registered";
    EXPECT_TRUE(dragPart->EnableDragSource(source, true)) << "already registered";
    Input(kKWWinMsgLButtonDown, 110, 110);
    EXPECT_TRUE(dragPart->IsDragging()) << "the press arms a drag";
    EXPECT_TRUE(drag->GetDragRecord()->pending);
    EXPECT_EQ(drag->GetDragRecord()->kind, kKWWinDragKindWindow);
    EXPECT_EQ(drag->GetDragRecord()->source.get(), source);
    EXPECT_EQ(drag->GetDragRecord()->data.GetUnknown(), static_cast<cIKWUnknown*>(source));
    EXPECT_EQ(drag->GetDragRecord()->hotX, 10);
    EXPECT_EQ(drag->GetDragRecord()->hotY, 10);
    // No move came between press and release, so the capture has not gone to the drag window and
    // the release arrives at the source itself.
    Input(kKWWinMsgLButtonUp, 110, 110);
    EXPECT_FALSE(dragPart->IsDragging()) << "a release on the source cancels";
    EXPECT_TRUE(TakeHeard().empty()) << "a pending drag ends silently";

    EXPECT_TRUE(dragPart->EnableDragSource(source, false));
    Input(kKWWinMsgLButtonDown, 110, 110);
    EXPECT_FALSE(dragPart->IsDragging()) << "no longer a source";
    Input(kKWWinMsgLButtonUp, 110, 110);

    outer->SetID(0x51);
    EXPECT_FALSE(dragPart->EnableDragSourceByID(0x51, nullptr, true));
    EXPECT_TRUE(drag->IsDragSource(outer));
    // False also stands for a window that was found but not yet registered, as two lines above, so
    // the result does not tell the two cases apart.
    EXPECT_FALSE(dragPart->EnableDragSourceByID(0x52, nullptr, true)) << "no such window";
    // The search includes the window it starts from: outer is found by its own ID below itself.
    EXPECT_TRUE(dragPart->EnableDragSourceByID(0x51, outer, false));
    EXPECT_FALSE(drag->IsDragSource(outer));
}

TEST_F(DragMgr, ADragBeginsPastThreePixelsAndTellsTargetsThenTheSource)
{
    ASSERT_TRUE(dragPart->Init());
    ASSERT_FALSE(dragPart->EnableDragSource(source, true));
    Input(kKWWinMsgLButtonDown, 110, 110);
    Input(kKWWinMsgMouseMove, 112, 111);
    EXPECT_EQ(manager->GetCapture(), drag.get()) << "a move over the source hands the capture";
    // The distance is taken per axis: (113, 113) is 3 away from (110, 110) in x and in y and stays
    // pending, although the diagonal is longer than 4. The next move, to (114, 110), is 4 away in
    // x and begins the drag.
    Input(kKWWinMsgMouseMove, 113, 113);
    EXPECT_TRUE(drag->GetDragRecord()->pending) << "3 pixels are not enough";
    EXPECT_EQ(drag->GetParent(), nullptr);
    Input(kKWWinMsgMouseMove, 114, 110);
    EXPECT_FALSE(drag->GetDragRecord()->pending);
    EXPECT_EQ(drag->GetParent(), manager->GetMainWindow());
    EXPECT_EQ(manager->GetFocus(), drag.get()) << "so that Escape reaches it";
    EXPECT_EQ(TakeHeard(), (tDragNotes{{"source", kKWWinDragMsgBegin}}));

    // Over the nested target, then the outer one only, then nothing: the deaf window never.
    Input(kKWWinMsgMouseMove, 320, 120);
    EXPECT_EQ(drag->GetDragRecord()->target.get(), inner);
    Input(kKWWinMsgMouseMove, 380, 180);
    EXPECT_EQ(drag->GetDragRecord()->target.get(), outer);
    Input(kKWWinMsgMouseMove, 600, 400);
    EXPECT_EQ(drag->GetDragRecord()->target.get(), nullptr);
    Input(kKWWinMsgMouseMove, 390, 190);
    // For each step the target hears first and the source second. A change of target sends leave
    // for the old one, then enter and over for the new one, all within a single move. At (600,
    // 400) there is no target, so the source alone hears over.
    EXPECT_EQ(TakeHeard(), (tDragNotes{
                               {"inner", kKWWinDragMsgEnter},
                               {"source", kKWWinDragMsgEnter},
                               {"inner", kKWWinDragMsgOver},
                               {"source", kKWWinDragMsgOver},
                               {"inner", kKWWinDragMsgLeave},
                               {"source", kKWWinDragMsgLeave},
                               {"outer", kKWWinDragMsgEnter},
                               {"source", kKWWinDragMsgEnter},
                               {"outer", kKWWinDragMsgOver},
                               {"source", kKWWinDragMsgOver},
                               {"outer", kKWWinDragMsgLeave},
                               {"source", kKWWinDragMsgLeave},
                               {"source", kKWWinDragMsgOver},
                               {"outer", kKWWinDragMsgEnter},
                               {"source", kKWWinDragMsgEnter},
                               {"outer", kKWWinDragMsgOver},
                               {"source", kKWWinDragMsgOver},
                           }));

    // The drop goes to the target and the source; the capture stays until the next move.
    Input(kKWWinMsgLButtonUp, 390, 190);
    EXPECT_EQ(TakeHeard(),
              (tDragNotes{{"outer", kKWWinDragMsgDrop}, {"source", kKWWinDragMsgDrop}}));
    EXPECT_FALSE(dragPart->IsDragging());
    EXPECT_EQ(manager->GetCapture(), drag.get());
    // The first move after the drop finds no drag and just gives the capture back, without a
    // message to anyone.
    Input(kKWWinMsgMouseMove, 391, 190);
    EXPECT_EQ(manager->GetCapture(), nullptr);
    EXPECT_TRUE(TakeHeard().empty());
    drag->OnDraw();
    EXPECT_EQ(drag->GetParent(), nullptr) << "the idle drag window leaves the tree when drawn";
}

TEST_F(DragMgr, WaysToCancelAnActiveDrag)
{
    const struct
    {
        const char* what;
        std::function<void()> act;
        tDragNotes heard;
    } cases[] = {
        {"Escape",
         [&] {
             manager->HandleKeyInput(KWWinMsg{kKWWinMsgKeyDown, 27, 0, 0});
         },
         {{"outer", kKWWinDragMsgCancel}, {"source", kKWWinDragMsgCancel}}},
        {"another window takes the capture",
         [&] { manager->SetCapture(outer); },
         {{"outer", kKWWinDragMsgCancel}, {"source", kKWWinDragMsgCancel}}},
        {"a right press",
         [&] { Input(kKWWinMsgRButtonDown, 390, 190); },
         {{"outer", kKWWinDragMsgCancel}, {"source", kKWWinDragMsgCancel}}},
        {"a second drag",
         [&]
         {
             // The new record has neither source nor target, so the messages expected here belong
             // to the drag that it replaces.
             KWWinDragRecord next;
             next.kind = 9;
             dragPart->StartDrag(&next, true);
         },
         {{"outer", kKWWinDragMsgCancel}, {"source", kKWWinDragMsgCancel}}},
        {"a target the manager no longer knows",
         [&]
         {
             // The target is still in the record but unknown to the manager, so it is passed over
             // and only the source is told. It is registered again at once because the loop may go
             // on to use it.
             manager->UnregisterWindow(outer);
             dragPart->CancelDrag();
             manager->RegisterWindow(outer);
         },
         {{"source", kKWWinDragMsgCancel}}},
        {"the right button is not the drag's", [&] { Input(kKWWinMsgRButtonUp, 390, 190); }, {}},
    };
    ASSERT_TRUE(dragPart->Init());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind, such as the capture held by outer or the
        // pending second drag, so that each case starts from the same state.
        manager->SetCapture(nullptr);
        dragPart->CancelDrag();
        BeginDrag();
        Input(kKWWinMsgMouseMove, 390, 190);
        TakeHeard();
        c.act();
        EXPECT_EQ(TakeHeard(), c.heard);
    }
    // The second drag was armed after the cancel.
    Input(kKWWinMsgLButtonUp, 390, 190);
    TakeHeard();
    manager->SetCapture(nullptr);
    KWWinDragRecord next;
    next.kind = 9;
    dragPart->StartDrag(&next, true);
    EXPECT_EQ(dragPart->GetDragRecord()->kind, 9u);
    EXPECT_TRUE(dragPart->GetDragRecord()->pending);
    dragPart->Drop();
    EXPECT_EQ(TakeHeard(), tDragNotes{}) << "neither source nor target to tell";
}

TEST_F(DragMgr, APendingDragEndsSilentlyOnReleaseButDropStillSendsTheDrop)
{
    ASSERT_TRUE(dragPart->Init());
    dragPart->EnableDragSource(source, true);
    Input(kKWWinMsgLButtonDown, 110, 110);
    Input(kKWWinMsgMouseMove, 111, 111);
    ASSERT_EQ(manager->GetCapture(), drag.get());
    // The release reaches the drag window, which holds the capture.
    Input(kKWWinMsgLButtonUp, 111, 111);
    EXPECT_FALSE(dragPart->IsDragging());
    EXPECT_EQ(manager->GetCapture(), nullptr);
    EXPECT_TRUE(TakeHeard().empty());

    Input(kKWWinMsgLButtonDown, 110, 110);
    ASSERT_TRUE(drag->GetDragRecord()->pending);
    // Unlike a release of the mouse, a direct call to Drop does not look at the pending state: the
    // source gets its drop message although the drag never began. There is no target yet, so
    // nobody else hears it.
    EXPECT_TRUE(dragPart->Drop());
    EXPECT_EQ(TakeHeard(), (tDragNotes{{"source", kKWWinDragMsgDrop}}));
    EXPECT_FALSE(dragPart->IsDragging());
}

TEST_F(DragMgr, IsAServiceFilterAndWindowWithOneCount)
{
    cIKWUnknown* made = KWWinDragMgr::Create();
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(made->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()));
    EXPECT_EQ(service->GetServiceID(), kKWWinDragMgrSysServiceID);
    EXPECT_EQ(service->GetServicePriority(), 1249999);
    EXPECT_EQ(service->GetServiceIdlePriority(), 1249999);
    cKWRefPtr<cIKWWinDragMgr> primary;
    cKWRefPtr<cIKWWinMsgFilter> filter;
    cKWRefPtr<cIKWWin> window;
    EXPECT_TRUE(service->QueryInterface(kKWWinDragMgrIID, primary.AsPPVoid()));
    EXPECT_TRUE(primary->QueryInterface(kKWWinMsgFilterIID, filter.AsPPVoid()));
    EXPECT_TRUE(filter->QueryInterface(kKWWinIID, window.AsPPVoid()));
    // Create hands out the object without a count of its own. The four smart pointers hold one
    // each, whichever interface they point to, and this call adds the fifth.
    EXPECT_EQ(window->AddRef(), 5u) << "one count over every part";
    window->Release();
    // Pointing the variable at itself gives a value that no failed query would write by accident,
    // so the check below shows that the output was left alone.
    void* untouched = &untouched;
    EXPECT_FALSE(window->QueryInterface(kKWUnknownIID, &untouched));
    EXPECT_EQ(untouched, &untouched);

    // The framework starts it with the other services.
    EXPECT_TRUE(frameWork.AddSystemService(service.get()));
    service->Init();
    EXPECT_NE(primary->GetDragRecord(), nullptr);
    service->Shutdown();
    EXPECT_EQ(primary->GetDragRecord(), nullptr);
    // Taken out of the framework while the smart pointers still keep the object alive.
    frameWork.RemoveSystemService(service.get());
}

// The source's pixel buffer becomes the drag image; drawn where the drag window lies.
class DragImage : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        drag = new KWWinDragMgr(&manager, manager.GetKeyboardState());
        ASSERT_TRUE(drag->GetDragInterface()->Init());
        source = new cNotingWin(&manager, nullptr, "source");
        source->SetArea(10, 10, 30, 20);
        root->AddChild(source.get());
    }
    void TearDown() override
    {
        if (drag->GetParent())
            drag->GetParent()->RemoveChild(drag.get());
        drag->GetDragInterface()->Shutdown();
        drag.Reset();
        source.Reset();
        cControlDrawWorld::TearDown();
    }
    void Arm(cIKWBitmap* image)
    {
        KWWinDragRecord record;
        // The same bitmap serves as image and alternative image; with null for both, the manager
        // has to find an image itself.
        drag->GetDragInterface()->InitDragRecord(&record, 5, cKWVariant(), source.get(),
                                                 kKWWinDragButtonLeft, 0, 0, image, image);
        drag->StartDrag(&record, true);
        // Begun by a move of 10 pixels, with the drag window at the screen's corner.
        drag->DoWinMsg({kKWWinMsgMouseMove, 20, 20, 0});
        ASSERT_FALSE(drag->GetDragRecord()->pending);
    }

    cKWRefPtr<KWWinDragMgr> drag;
    cKWRefPtr<cNotingWin> source;
};

TEST_F(DragImage, TheSourceBufferIsCapturedAsA32BitImage)
{
    source->EnablePixelBuffer(true);
    cIKWBitmap* buffer = source->GetPixelBuffer();
    ASSERT_NE(buffer, nullptr);
    buffer->Lock(kKWBitmapLockWrite);
    buffer->FillRect(buffer->MakeColor(200, 10, 30), 0, 0, 20, 10, nullptr);
    buffer->Unlock(kKWBitmapLockWrite);

    Arm(nullptr);
    // The begin only prepares the source; this next move takes the image. The second half of the
    // test shows it, where the source's buffer flag is on after Arm and off again after the move.
    drag->DoWinMsg({kKWWinMsgMouseMove, 21, 21, 0});
    cIKWBitmap* image = drag->GetDragRecord()->image.get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(drag->GetDragRecord()->altImage.get(), image);
    cKWPixelFormat format;
    image->GetPixelFormat(format);
    EXPECT_EQ(format.code, kKWPixelFormat_A8R8G8B8);
    EXPECT_EQ(image->GetWidth(), 20u);
    EXPECT_EQ(image->GetHeight(), 10u);
    Uint8 r = 0, g = 0, b = 0;
    // Only the three colour channels are compared; the alpha of the captured image is left open.
    image->SplitColor(image->GetPixel(5, 5), r, g, b);
    EXPECT_EQ((std::array<Uint8, 3>{r, g, b}), (std::array<Uint8, 3>{200, 10, 30}));
    EXPECT_EQ(drag->GetWidth(), 20);
    EXPECT_TRUE(source->GetFlag(kKWWinFlagPixelBuffer)) << "as it was";

    // A source without a buffer gets one for the drag and loses it again with the capture.
    drag->CancelDrag();
    source->SetFlag(kKWWinFlagPixelBuffer, false);
    Arm(nullptr);
    EXPECT_TRUE(source->GetFlag(kKWWinFlagPixelBuffer)) << "switched on at the begin";
    EXPECT_NE(source->GetPixelBuffer(), nullptr);
    drag->DoWinMsg({kKWWinMsgMouseMove, 21, 21, 0});
    EXPECT_NE(drag->GetDragRecord()->image.get(), nullptr);
    EXPECT_FALSE(source->GetFlag(kKWWinFlagPixelBuffer)) << "restored";
}

TEST_F(DragImage, GivenImagesAreDrawnAndNeverCaptured)
{
    const cKWRefPtr<cKWBitmap> image = ValueCellStrip(1, 1, 6, 4);
    Arm(image.get());
    drag->DoWinMsg({kKWWinMsgMouseMove, 21, 21, 0});
    EXPECT_EQ(drag->GetDragRecord()->image.get(), image.get());
    // The flag goes back only when an image is captured. Here one was given, no capture takes
    // place, and the flag stays set.
    EXPECT_TRUE(source->GetFlag(kKWWinFlagPixelBuffer)) << "switched on at the begin, left on";
    EXPECT_EQ(drag->GetWidth(), 6);
    Frame();
    // The sample lies 2 pixels inside the 6 by 4 image at the drag window's place on the screen.
    const Sint32 x = drag->GetScreenAreaRef()->left, y = drag->GetScreenAreaRef()->top;
    EXPECT_EQ(Pixel(Uint32(x + 2), Uint32(y + 2)), ValueCellColor(0));
}

} // namespace
