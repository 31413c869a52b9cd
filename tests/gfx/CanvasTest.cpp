#include "gfx/platform/KWInputModifiers.h"
#include "gfx/platform/cIKWWindowMessageFilter.h"
#include "gfx/platform/cKWMouseMessage.h"
#include "platform/PXPlatformCursor.h"
#include "tests/gfx/GraphicDriverStandIn.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A canvas started on a software driver with a 800 x 600 window mode.
class Canvas : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        // Comes first, as the lines below fill in members of the base fixture.
        cGraphicSystemFixture::SetUp();
        display.desktop = {1024, 768, 32, 60};
        // Points at the driver's own record, so a test can change its modes or errors later and
        // the canvas meets the change.
        driver = &com.drivers[kKWGDriverSoftwareID];
        driver->modes = {_Mode(800, 600, 32)};
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        // The same size as the one mode offered above. The canvas looks for a mode of this size
        // when it starts, so the two have to agree.
        system->SetDefaultMode(KWDisplayMode{800, 600, 32});
    }
    void TearDown() override
    {
        // The scroll line setting outlives a test, and the wheel test changes it.
        PXSetWheelScrollLines(3);
        cGraphicSystemFixture::TearDown();
    }
    // Opens system and canvas for tests that are not about opening. It returns nothing because the
    // ASSERT macros need a void function.
    void Start()
    {
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(StartCanvas());
        window = canvas->GetWindowHandle();
        ASSERT_NE(window, nullptr);
        // Drops the messages of the opening, so a test's log begins with its own.
        TakeLog();
    }
    // Calls the procedure directly and not through the queue, so the log is complete when it
    // returns, with no Pump needed.
    std::intptr_t Send(const sPXWindowMessage& message)
    {
        return cKWCanvasW32::WindowProcedure(window, message);
    }
    // The point is in client coordinates for moves and buttons, but in screen coordinates for the
    // wheel.
    static sPXWindowMessage Mouse(std::uint32_t type, std::int32_t x, std::int32_t y,
                                  std::uint32_t keyState = 0)
    {
        sPXWindowMessage message;
        message.type = type;
        message.x = x;
        message.y = y;
        message.keyState = keyState;
        return message;
    }
    // Setting wasDown makes a key down a repeat; it shows as 0x40000000 in the logged flags.
    static sPXWindowMessage Key(std::uint32_t type, std::uint32_t key, bool wasDown = false)
    {
        sPXWindowMessage message;
        message.type = type;
        message.key = key;
        message.repeatCount = 1;
        message.wasDown = wasDown;
        return message;
    }

    sTestDriverRecord* driver = nullptr;
    // Set by Start alone. After a suspend or a close it still holds the old handle, so such tests
    // ask the canvas instead.
    sPXWindow* window = nullptr;
};

// Takes the messages of one type and says it handled them.
class cFilterStandIn : public cIKWWindowMessageFilter
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Counts and never deletes, because the test keeps the filter on its stack.
    Uint32 Release() override { return --refs; }
    std::intptr_t FilterMessage(sPXWindow*, const sPXWindowMessage& message, bool* handled) override
    {
        *handled = message.type == type;
        if (*handled)
            ++taken;
        // Returned whether or not the message was taken; it becomes the window procedure's result
        // when handled is true.
        return 42;
    }

    // Begins with the test's own reference, so a count back at 1 shows that the canvas let go of
    // its own.
    Uint32 refs = 1;
    std::uint32_t type = 0;
    int taken = 0;
};

} // namespace

// The window's life

TEST_F(Canvas, StartingMakesTheWindowInTheModeOfTheDisplayRect)
{
    // Start is not used here, since it would throw away the opening messages this test compares.
    ASSERT_TRUE(StartSystem());
    EXPECT_EQ(canvas->GetMessageServer(), messages.get());
    ASSERT_TRUE(StartCanvas());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 8", "canvas 0"}));
    EXPECT_TRUE(canvas->IsOpen());
    // The driver records the index of each mode it is asked for: 0 is the first in its list, and
    // -1 stands for giving the mode up.
    EXPECT_EQ(driver->setModes, std::vector<Sint32>{0});
    EXPECT_EQ(canvas->GetWidth(), 800);
    EXPECT_EQ(canvas->GetHeight(), 600);
    EXPECT_EQ(canvas->GetWindowHandle(), com.made[kKWGDriverSoftwareID]->window);
    EXPECT_EQ(*canvas->GetWindowHandleAddress(), canvas->GetWindowHandle());
    EXPECT_EQ(system->GetCanvas(), static_cast<cIKWCanvas*>(canvas.get()));

    canvas->Close();
    // Closing sends its two messages in this order, and afterwards the window handle is null.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 1", "canvas 9"}));
    EXPECT_FALSE(canvas->IsOpen());
    EXPECT_EQ(driver->setModes.back(), -1);
    EXPECT_EQ(canvas->GetWindowHandle(), nullptr);
}

TEST_F(Canvas, WithoutAModeOfItsSizeTheCanvasDoesNotStart)
{
    ASSERT_TRUE(StartSystem());
    // The display rect names the size: the driver no longer offers it.
    driver->modes = {_Mode(640, 480, 32)};
    EXPECT_FALSE(StartCanvas());
    // A start that fails still sends the closing pair, without the opening pair before it.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 1", "canvas 9"}));
    EXPECT_FALSE(canvas->IsOpen());
}

TEST_F(Canvas, AModeTheDriverRefusesLeavesTheCanvasClosed)
{
    // Set before the system starts, yet the system comes up: the refusal is met when the canvas
    // starts.
    driver->modeError = kKWGDriverError_InvalidValue;
    ASSERT_TRUE(StartSystem());
    EXPECT_FALSE(StartCanvas());
    EXPECT_FALSE(canvas->IsOpen());
}

TEST_F(Canvas, SuspendGivesTheWindowUpAndResumeMakesItAgain)
{
    Start();
    EXPECT_TRUE(canvas->Suspend());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 6", "canvas 9"}));
    EXPECT_FALSE(canvas->IsOpen());
    // A second suspend succeeds, but does nothing and is not counted, so the one Resume below is
    // enough.
    EXPECT_TRUE(canvas->Suspend());
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(canvas->Resume());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 8", "canvas 7"}));
    EXPECT_TRUE(canvas->IsOpen());
    ASSERT_NE(canvas->GetWindowHandle(), nullptr);
    EXPECT_TRUE(PXIsWindowVisible(canvas->GetWindowHandle()));
    // Suspending gave the mode up and resuming asked for the same one again.
    EXPECT_EQ(driver->setModes, (std::vector<Sint32>{0, -1, 0}));

    // A resume the driver cannot serve closes the canvas.
    canvas->Suspend();
    // Set while suspended, so that it is the resume that runs into it.
    driver->modeError = kKWGDriverError_InvalidValue;
    // Takes the suspend's messages out of the log, leaving what the failed resume sends.
    TakeLog();
    EXPECT_FALSE(canvas->Resume());
    EXPECT_FALSE(canvas->IsOpen());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 1", "canvas 9"}));
}

TEST_F(Canvas, TheLastReferenceClosesTheCanvas)
{
    Start();
    // The framework, the test and the graphics system each hold the canvas. The first two let go
    // here, and nothing may close yet.
    frameWork.RemoveSystemService(canvas.get());
    canvas.Reset();
    EXPECT_TRUE(TakeLog().empty());
    // The graphics system holds the last one until it stops.
    system->Shutdown();
    // Shutdown drops the last reference, and the canvas closes in the usual order and gives its
    // mode back.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 1", "canvas 9"}));
    EXPECT_EQ(driver->setModes.back(), -1);
}

TEST_F(Canvas, PostedMessagesNeedThreeWords)
{
    Start();
    cKWVariant message;
    // A message is three unsigned words: the type and two parameters. Two words are refused for
    // their number, the signed array below for its type.
    const Uint32 two[] = {0x400, 1};
    message.SetUint32Array(two, 2);
    EXPECT_FALSE(canvas->PostWindowMessage(&message));
    const Sint32 signedWords[] = {0x400, 1, 2};
    message.SetSint32Array(signedWords, 3);
    EXPECT_FALSE(canvas->PostWindowMessage(&message));
    EXPECT_FALSE(canvas->PostWindowMessage(nullptr));

    // The registered wheel message: the wheel word low in the first word, the screen point in
    // the second.
    sPXRect client;
    // The wheel message carries a screen point, so the client area's origin is added here and the
    // canvas has to take it off again to log 10, 20.
    PXGetWindowClientRect(window, client);
    const Uint32 wheel[] = {PXRegisterWindowMessage("MSWHEEL_ROLLMSG"), 120,
                            Uint32(client.top + 20) << 16 | Uint32(client.left + 10)};
    message.SetUint32Array(wheel, 3);
    ASSERT_TRUE(canvas->PostWindowMessage(&message));
    Pump();
    bool found = false;
    // Pumping may bring other messages along, so the wheel entry can stand anywhere in the log.
    for (const std::string& entry : TakeLog())
        found = found || entry == "mouse 14 10 20 0x0 300";
    EXPECT_TRUE(found);
}

// A mouse message posted as the window manager posts its own (the keys in the first word, the
// client point packed low x, high y in the second) arrives at its point, not at the corner.
TEST_F(Canvas, PostedMouseMessagesArriveAtThePointTheirWordsCarry)
{
    Start();
    const struct
    {
        Uint32 type;
        Uint32 keys;
        Sint32 x, y;
        const char* logged;
    } cases[] = {
        {kPXWindowMessageMouseMove, 0, 139, 450, "mouse 13 139 450 0x0 0"},
        {kPXWindowMessageMouseMove, kPXMouseKeyShift, 1, 0, "mouse 13 1 0 0x1 0"},
        {kPXWindowMessageLeftButtonDown, kPXMouseKeyLeft, 310, 160, "mouse 7 310 160 0x10 0"},
        {kPXWindowMessageLeftButtonUp, 0, 310, 160, "mouse 10 310 160 0x0 0"},
        {kPXWindowMessageRightButtonUp, kPXMouseKeyControl, 799, 599, "mouse 11 799 599 0x2 0"},
        // Outside the canvas it is clamped as the window system's own points are.
        {kPXWindowMessageMouseMove, 0, -20, 700, "mouse 13 0 599 0x0 0"},
        {kPXWindowMessageMouseMove, 0, 0, 0, "mouse 13 0 0 0x0 0"},
    };
    for (const auto& c : cases)
    {
        // The mask keeps a negative x out of the y half: -20 goes in as 0xffec and has to be read
        // back as a signed 16 bit value. A y of 700 fills the upper half.
        const Uint32 words[] = {c.type, c.keys,
                                (static_cast<Uint32>(c.y) << 16) |
                                    (static_cast<Uint32>(c.x) & 0xffff)};
        cKWVariant message;
        message.SetUint32Array(words, 3);
        ASSERT_TRUE(canvas->PostWindowMessage(&message));
        Pump();
        // Compares the whole log, so one posted message has to give exactly one mouse message.
        EXPECT_EQ(TakeLog(), std::vector<std::string>{c.logged}) << c.logged;
        // The canvas keeps the point as it came, -20 and 700 in the clamped case, while the
        // message it sends carries 0 and 599.
        EXPECT_EQ(canvas->GetMouseX(), c.x) << c.logged;
        EXPECT_EQ(canvas->GetMouseY(), c.y) << c.logged;
    }
    // The button cases can capture the mouse, and a capture must not reach the next test.
    PXReleaseCapture();
}

TEST_F(Canvas, InputSwitchesNestAndCloseTurnsThemOn)
{
    Start();
    EXPECT_TRUE(canvas->IsInputEnabled(kKWCanvasInputKeyboard));
    // A bit that is neither keyboard nor mouse reads as off.
    EXPECT_FALSE(canvas->IsInputEnabled(0x4));
    // Each switch counts how often it was turned off. The keyboard goes to 2 and the mouse to 1;
    // turning both on leaves 1 and 0, so the mouse works again and the keyboard does not.
    canvas->EnableInput(kKWCanvasInputKeyboard | kKWCanvasInputMouse, false);
    canvas->EnableInput(kKWCanvasInputKeyboard, false);
    canvas->EnableInput(kKWCanvasInputKeyboard | kKWCanvasInputMouse, true);
    EXPECT_FALSE(canvas->IsInputEnabled(kKWCanvasInputKeyboard));
    EXPECT_TRUE(canvas->IsInputEnabled(kKWCanvasInputMouse));
    // Enabling what is on does not bank it.
    canvas->EnableInput(kKWCanvasInputMouse, true);
    canvas->EnableInput(kKWCanvasInputMouse, false);
    EXPECT_FALSE(canvas->IsInputEnabled(kKWCanvasInputMouse));
    // The keyboard is still off once and the mouse too at this point. Closing clears both counts,
    // so a canvas opened later does not start without input.
    canvas->Close();
    EXPECT_TRUE(canvas->IsInputEnabled(kKWCanvasInputKeyboard));
    EXPECT_TRUE(canvas->IsInputEnabled(kKWCanvasInputMouse));
}

TEST_F(Canvas, WithMouseInputOffMovesFromAnySenderKeepThePosition)
{
    Start();
    // Sends through the message server and not through the window, as other code would that moves
    // the mouse itself.
    const auto sendMove = [this](Uint32 code, Sint32 x, Sint32 y)
    {
        cKWRefPtr<cKWMouseMessage> message(new cKWMouseMessage);
        const KWPoint point{x, y};
        message->Set(code, &point, 0, 0);
        messages->Send(message.get());
    };
    // Mouse input is turned off twice and on once, so it is still off and the canvas has to go on
    // listening after that one enable.
    canvas->EnableInput(kKWCanvasInputKeyboard | kKWCanvasInputMouse, false);
    canvas->EnableInput(kKWCanvasInputKeyboard | kKWCanvasInputMouse, false);
    canvas->EnableInput(kKWCanvasInputMouse, true);
    sendMove(kKWMouseCodeMove, 70, 80);
    // A button message does not move the stored position, even though it carries a point: it stays
    // at 70, 80.
    sendMove(kKWMouseCodeLeftDown, 5, 6);
    EXPECT_EQ(canvas->GetMouseX(), 70);
    EXPECT_EQ(canvas->GetMouseY(), 80);
    // Mouse input on again: the listener is gone.
    canvas->EnableInput(kKWCanvasInputMouse, true);
    EXPECT_TRUE(canvas->IsInputEnabled(kKWCanvasInputMouse));
    sendMove(kKWMouseCodeMove, 1, 2);
    EXPECT_EQ(canvas->GetMouseX(), 70);
}

TEST_F(Canvas, AnEmptyTitleLeavesTheWindowsText)
{
    Start();
    const Uint32 id = CanvasWindowId("Varnholt");
    ASSERT_NE(id, 0u);
    // An empty string is skipped, so it cannot be used to blank the title.
    canvas->SetTitle(cPXString(""));
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(id)), "Varnholt");
}

TEST_F(Canvas, AKeyboardFlushKeepsOnlyThePressesStillHeld)
{
    Start();
    const Uint32 id = CanvasWindowId("Flushed");
    ASSERT_NE(id, 0u);
    // Puts raw SDL events in the queue, where they stay until something pumps. The window id has
    // to be the canvas's, or the event would belong to no window of this test.
    const auto pushKey = [id](Uint32 type, SDL_Scancode scancode)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.key.windowID = id;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    };
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    SDL_Event text;
    SDL_zero(text);
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    text.text.text[0] = 'a';
    SDL_PushEvent(&text);
    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_B);
    // The press of A, its text and its release go, which makes 3. B has no release in the queue,
    // so its press stays and is the one message the pump delivers.
    EXPECT_EQ(canvas->FlushKeyboardInput(), 3u);
    Pump();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"key 5 66 0x0 1"});

    // A key up whose key down was handled already stays.
    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    // Without its press in the queue the release is kept; dropping it would leave A held for
    // whoever saw the press.
    EXPECT_EQ(canvas->FlushKeyboardInput(), 0u);
    Pump();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"key 6 65 0x0 1"});
}

// Each key message carries the modifiers of its own event: a Home pressed with Shift and a
// Shift let go before the pump takes either are Shift-Home and a bare Shift up, as they were
// typed, whatever the keyboard's state when they are handled. The same for Control and Alt.
TEST_F(Canvas, AChordsKeyCarriesTheModifiersOfItsOwnEvent)
{
    Start();
    const Uint32 id = CanvasWindowId("Chords");
    ASSERT_NE(id, 0u);
    const auto pushKey = [id](Uint32 type, SDL_Scancode scancode, Uint16 mod)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.key.windowID = id;
        event.key.keysym.scancode = scancode;
        // The modifiers are set on the event alone; the keyboard state SDL keeps is not touched,
        // so a canvas that asked for that state would log 0x0.
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    };
    const struct
    {
        SDL_Scancode modifier;
        // Left and right keys end in the same flag: Shift is 0x1, Control 0x2 and Alt 0x4, so
        // right Control with left Shift gives 0x3.
        Uint16 mod;
        SDL_Scancode key;
        std::vector<std::string> seen;
    } chords[] = {
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_HOME, {"key 5 36 0x1 1", "key 6 16 0x0 1"}},
        {SDL_SCANCODE_RCTRL,
         KMOD_RCTRL | KMOD_LSHIFT,
         SDL_SCANCODE_S,
         {"key 5 83 0x3 1", "key 6 17 0x0 1"}},
        {SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_END, {"key 5 35 0x4 1", "key 6 18 0x0 1"}},
    };
    for (const auto& c : chords)
    {
        // Both events are in the queue before the pump runs, so the modifier is already up when
        // the key is handled.
        pushKey(SDL_KEYDOWN, c.key, c.mod);
        pushKey(SDL_KEYUP, c.modifier, 0);
        Pump();
        EXPECT_EQ(TakeLog(), c.seen) << c.seen[0];
    }
}

// The window procedure

TEST_F(Canvas, MouseMessagesAreClampedToTheCanvasAndCaptureTheMouse)
{
    Start();
    Send(Mouse(kPXWindowMessageMouseMove, -5, 700, kPXMouseKeyShift));
    // The stored position is the raw point; the clamping to 0 and 599 shows only in the message
    // that is sent.
    EXPECT_EQ(canvas->GetMouseX(), -5);
    EXPECT_EQ(canvas->GetMouseY(), 700);
    Send(Mouse(kPXWindowMessageLeftButtonDown, 10, 20, kPXMouseKeyLeft));
    EXPECT_EQ(PXGetCapture(), window);
    Send(Mouse(kPXWindowMessageRightButtonDown, 11, 21, kPXMouseKeyLeft | kPXMouseKeyRight));
    // The key state names the buttons still down after this release. Right is among them, so the
    // capture has to stay until the last button is up.
    Send(Mouse(kPXWindowMessageLeftButtonUp, 12, 22, kPXMouseKeyRight));
    // Still a button held.
    EXPECT_EQ(PXGetCapture(), window);
    Send(Mouse(kPXWindowMessageRightButtonUp, 13, 23, kPXMouseKeyControl));
    EXPECT_EQ(PXGetCapture(), nullptr);
    // The logged flags add up: Shift 0x1, Control 0x2, left button 0x10 and right button 0x20, so
    // both buttons give 0x30.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "mouse 13 0 599 0x1 0",
                             "mouse 7 10 20 0x10 0",
                             "mouse 8 11 21 0x30 0",
                             "mouse 10 12 22 0x20 0",
                             "mouse 11 13 23 0x2 0",
                         }));

    // With mouse input off the position is still followed.
    canvas->EnableInput(kKWCanvasInputMouse, false);
    Send(Mouse(kPXWindowMessageMouseMove, 50, 60));
    Send(Mouse(kPXWindowMessageLeftButtonDown, 50, 60, kPXMouseKeyLeft));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(canvas->GetMouseX(), 50);
    // A press that is not passed on must not capture the mouse either.
    EXPECT_EQ(PXGetCapture(), nullptr);
}

TEST_F(Canvas, TheWheelScalesByTheScrollLines)
{
    Start();
    sPXRect client;
    PXGetWindowClientRect(window, client);
    const struct
    {
        std::int32_t wheelDelta;
        std::uint32_t lines;
        // Notches of 120 times lines times 100, so 240 with 1 line is 200. The result stops at
        // 1000: one notch with 12 lines would be 1200.
        Sint32 delta;
    } cases[] = {
        {120, 3, 300},
        {-120, 3, -300},
        {240, 1, 200},
        {120, 12, 1000},
        // A delta of ten notches or more counts as one.
        {1200, 3, 300},
    };
    for (const auto& c : cases)
    {
        PXSetWheelScrollLines(c.lines);
        // The point is given on the screen. Taken back to the client area, 900 lies past the right
        // edge and is clamped to 799, while 5 stays.
        sPXWindowMessage message =
            Mouse(kPXWindowMessageWheel, client.left + 900, client.top + 5, kPXMouseKeyShift);
        message.wheelDelta = c.wheelDelta;
        Send(message);
        EXPECT_EQ(TakeLog(),
                  std::vector<std::string>{"mouse 14 799 5 0x1 " + std::to_string(c.delta)})
            << c.wheelDelta << " " << c.lines;
    }
}

TEST_F(Canvas, KeysAndTextBecomeKeyboardMessages)
{
    Start();
    Send(Key(kPXWindowMessageKeyDown, 'A'));
    Send(Key(kPXWindowMessageKeyDown, 'A', true));
    // A release carries the repeat flag as well when its message says the key was down.
    Send(Key(kPXWindowMessageKeyUp, 'A', true));
    // The input method's own key.
    Send(Key(kPXWindowMessageKeyDown, 0xe5));
    sPXWindowMessage text;
    text.type = kPXWindowMessageText;
    // The text is UTF-8 and is sent one byte at a time as signed characters: 0xc3 becomes -61 and
    // 0xa4 becomes -92, so a receiver has to put the letter together again.
    text.text = "a\xc3\xa4";
    Send(text);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "key 5 65 0x0 1",
                             "key 5 65 0x40000000 1",
                             "key 6 65 0x40000000 1",
                             "key 4 97 0x0 1",
                             "key 4 -61 0x0 1",
                             "key 4 -92 0x0 1",
                         }));
    canvas->EnableInput(kKWCanvasInputKeyboard, false);
    Send(Key(kPXWindowMessageKeyDown, 'B'));
    Send(text);
    // The keyboard switch holds back text as well as keys.
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(Canvas, WindowEventsBecomeCanvasMessages)
{
    Start();
    sPXWindowMessage message;
    message.type = kPXWindowMessageActivate;
    message.active = true;
    Send(message);
    message.active = false;
    Send(message);
    message.type = kPXWindowMessagePaint;
    Send(message);
    // The close request just sends its message. The canvas stays open, and the rest of the test
    // goes on using it.
    message.type = kPXWindowMessageClose;
    Send(message);
    message.type = kPXWindowMessageExitSizeMove;
    Send(message);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 2", "canvas 3", "canvas 4", "canvas 10",
                                                   "canvas 5"}));
    // Another window's paint is not the canvas's.
    message.type = kPXWindowMessagePaint;
    // Without the canvas's window handle the paint is not passed on.
    cKWCanvasW32::WindowProcedure(nullptr, message);
    EXPECT_TRUE(TakeLog().empty());

    // A move or size tells the screen bitmap where it lies.
    system->surface->calls.clear();
    sPXWindowMessage size;
    size.type = kPXWindowMessageSize;
    size.width = 300;
    size.height = 200;
    Send(size);
    EXPECT_EQ(canvas->GetWidth(), 300);
    EXPECT_EQ(canvas->GetHeight(), 200);
    ASSERT_EQ(system->surface->calls.size(), 1u);
    // Looks at the start of the entry only, since the numbers after it depend on where the window
    // lies.
    EXPECT_EQ(system->surface->calls[0].rfind("rect ", 0), 0u);
}

TEST_F(Canvas, FiltersSeeMessagesFirst)
{
    Start();
    cFilterStandIn filter;
    filter.type = kPXWindowMessageKeyDown;
    EXPECT_TRUE(canvas->SetWindowMessageFilter(&filter, true));
    // A filter can be set once; a second time is refused and takes no further reference.
    EXPECT_FALSE(canvas->SetWindowMessageFilter(&filter, true));
    // The 42 is the filter's own result, and the key down does not reach the log.
    EXPECT_EQ(Send(Key(kPXWindowMessageKeyDown, 'A')), 42);
    Send(Key(kPXWindowMessageKeyUp, 'A'));
    EXPECT_EQ(filter.taken, 1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"key 6 65 0x0 1"});
    // The filter lives on this test's stack and is gone before the canvas is torn down, so it has
    // to be taken out here.
    EXPECT_TRUE(canvas->SetWindowMessageFilter(&filter, false));
    EXPECT_FALSE(canvas->SetWindowMessageFilter(&filter, false));
    EXPECT_FALSE(canvas->SetWindowMessageFilter(nullptr, true));
    Send(Key(kPXWindowMessageKeyDown, 'A'));
    EXPECT_EQ(filter.taken, 1);
    // Setting and removing balance, and the refused calls left the count alone.
    EXPECT_EQ(filter.refs, 1u);
}
